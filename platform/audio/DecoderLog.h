// Where the FFmpeg libraries' own messages go: the engine installs its log here when audio
// starts, and each message reaches it once, whole, at its level (until then the libraries
// print as they do by default); their verbose and debug chatter is dropped. One message is left out: the vorbis decoder's
// "Could not update timestamps for discarded samples.", which every loop of a track raises and
// which says nothing wrong. A message raised while a thread decodes a named file (inside a
// DecoderFileScope) starts with that file's name. Any thread (the libraries log from decoding
// threads).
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

// While one lives, the libraries' messages raised on this thread name the file (scopes nest;
// the innermost names it).
class DecoderFileScope {
public:
    explicit DecoderFileScope(const std::string& file);
    ~DecoderFileScope();
    DecoderFileScope(const DecoderFileScope&) = delete;
    DecoderFileScope& operator=(const DecoderFileScope&) = delete;

private:
    const std::string* outer_;
    std::string file_;
};

}  // namespace Talvek::Platform
