// Writes short video files for tests and the video baker: MPEG-4 pictures with B-frames and
// optional PCM float sound in a Matroska container, encoded by the FFmpeg libraries so that no
// FFmpeg header reaches the callers. Stateless; any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace Talvek::Platform {

class VideoEncoder {
public:
    struct Picture {
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> rgba;   // width * height * 4 bytes, rows top to bottom
    };

    // The pictures at `fps` and, when `stereo` is not empty, its interleaved stereo float frames
    // at `rate`. A change of size between pictures starts a new sequence in the same stream.
    // Empty when an encoder is missing or fails.
    static std::vector<uint8_t> Encode(const std::vector<Picture>& pictures, uint32_t fps,
                                       const std::vector<float>& stereo, uint32_t rate);
};

}  // namespace Talvek::Platform
