#pragma once
// The plug-in's text settings, kept under its settings mutex: written
// by the editor, handed to the transports by the idle work, saved in the
// state chunk.

#include <string>

namespace osmivane {

struct SendSettings {
  std::string srtHost;
  std::string srtStreamId;
  std::string srtPassphrase;
};

struct ReceiveSettings {
  std::string ndiSourceName;
  std::string srtHost;
  std::string srtStreamId;
  std::string srtPassphrase;
};

}  // namespace osmivane
