#pragma once
#include <memory>
#include <string>

#include "platform/audio/AudioSource.h"

namespace hm {

// Opens the default sound device through OpenAL Soft. Null, with the reason, when there is none
// (the game then runs silent).
std::unique_ptr<AudioDevice> openSoundDevice(std::string& error);

}  // namespace hm
