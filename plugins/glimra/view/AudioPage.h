#pragma once
// Texts of the program's audio input page.
#include <string>

// Channel-pair button i: "1/2", or "5" when the device has no sixth channel.
std::string ChannelPairLabel(int index, int channelCount);
// An audio library error "RtApi…: reason" shows only its reason.
std::string ShortAudioError(const std::string& error);
