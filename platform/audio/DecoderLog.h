// Where the FFmpeg libraries' own messages go: the engine installs its log here when audio
// starts, and each message reaches it once, whole, at its level (until then the libraries
// print as they do by default); their verbose and debug chatter is dropped. One message is left out: the vorbis decoder's
// "Could not update timestamps for discarded samples.", which every loop of a track raises and
// which says nothing wrong. Any thread (the libraries log from decoding threads).
#pragma once

#include <functional>
#include <string>

namespace Talvek::Platform {

enum class DecoderLogLevel { Error, Warning, Info };

using DecoderLogger = std::function<void(DecoderLogLevel level, const std::string& line)>;

// Sends the libraries' messages to the logger (an empty one silences them). Call before
// other threads decode.
void SetDecoderLogger(DecoderLogger logger);
// Hands one message of the libraries as its callback receives it: level in the libraries'
// numbers, the text already formatted with its source's prefix. For the callback and tests.
void DecoderLogLine(int libraryLevel, const std::string& line);

}  // namespace Talvek::Platform
