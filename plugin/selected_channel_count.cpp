/*
 * Turns the kChannels value into the group size that caps the send taps' channels.
 */
#include "engine/channel_selection.h"
#include "plugin/osmivane.h"

namespace osmivane {

int Osmivane::SelectedChannelCount() const { return GroupSizeForChannels(Value(kChannels)); }

}  // namespace osmivane
