#pragma once
// How many characters each kind of text field's entry takes. A host field
// takes a whole pasted srt:// address: one this plug-in copies can pass 255
// characters once the stream id and a 79-byte passphrase are
// percent-encoded, and a cut one would carry a wrong passphrase. The
// passphrase's own rule (bytes) stays the transports' business.

namespace osmivane::stream_panel {

inline constexpr int kHostFieldMaxLength = 2048;
inline constexpr int kTextFieldMaxLength = 255;
inline constexpr int kPassphraseFieldMaxLength = 79;
inline constexpr int kNumberFieldMaxLength = 8;

}  // namespace osmivane::stream_panel
