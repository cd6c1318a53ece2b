// The engine's audio output: one process-wide device with samples, streams and channels,
// played through OpenAL Soft and decoded from memory with the FFmpeg libraries.
//
// Every channel has one fixed decoded format, so byte lengths and positions are consistent:
// 32-bit float frames at the device rate (44,100 Hz in the engine) with the file's own
// channel count (mono, or stereo for anything wider) for 2D playback and mono for 3D; push
// streams keep the rate and channel count they were created with.
// Global volumes (0..10,000) are gain groups applied to every live channel of their kind:
// samples follow SampleVolume, memory and push streams follow StreamVolume.
//
// Threads: every operation may be called from any thread; one internal lock serialises them
// (volumes come from the update thread, muting from the main thread). Operations on a handle
// that does not exist, or made before Init, fail quietly and set LastError().
#pragma once

#include <cstdint>

namespace Talvek::Platform {

class AudioDevice {
public:
    using Handle = uint32_t;   // 0 = none

    enum class Error : int {
        Ok = 0,
        NotInitialised,   // no device is open
        Already,          // the device is already open
        Device,           // the output device cannot be opened
        Handle,           // no such sample, channel or stream
        Format,           // the data is not decodable audio, or a format the layer does not play
        NoChannel,        // no free channel: the sample's playbacks or the source pool are exhausted
        NotPlaying,       // pausing a channel that is not playing
        Memory,           // the output refused the decoded data
        Position,         // a position beyond the end
        Illegal,          // an argument or attribute the handle does not take
    };

    // Global volume settings, numbered as the engine's callers pass them.
    enum class Config : int {
        SampleVolume = 4,
        StreamVolume = 5,
        MusicVolume = 6,   // tracker music; no channel of this layer plays it
    };

    enum class Attribute : int {
        Volume = 2,        // 0 silent .. 1 full
        Pan = 3,           // -1 left .. +1 right, as a balance; 3D channels ignore it
        Pitch = 0x10001,   // only on tempo channels, which this layer has none of: fails
    };

    enum class Activity : int {
        Stopped = 0,   // never started, stopped, or played to its end
        Playing = 1,
        Stalled = 2,   // a push stream waiting for data; it resumes by itself when data comes
        Paused = 3,
    };

    static constexpr uint32_t Init3D = 4;          // Init: 3D processing wanted
    static constexpr uint32_t Sample3D = 8;        // samples and streams: a positioned mono source
    static constexpr uint32_t SampleFloat = 256;   // push streams: frames are 32-bit floats
    static constexpr int DefaultDevice = -1;
    static constexpr uint64_t Invalid64 = ~uint64_t{0};   // a length or position that cannot be given

    // A 3D vector in the engine's left-handed frame (x right, y up, z forward).
    struct Vector {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };

    // Opens the default output device (device -1, or 1) at `frequency`. The window is not
    // needed on this platform. When no output device opens (no sound card, or drivers that
    // cannot open), a silent output takes its place: everything plays and ends in real time,
    // and nothing is heard (IsSilent). False when even that fails, for another device number,
    // or when the device is already open.
    static bool Init(int device, uint32_t frequency, uint32_t flags, void* window);
    // True while the open device is the silent output Init fell back to.
    static bool IsSilent();
    // Opens a device that renders only when RenderLoopback is called (tests, tools): stereo
    // float output, no background refill. `maxSources` bounds the source pool: a 2D channel
    // takes two sources, a 3D one one.
    static bool InitLoopback(uint32_t frequency, uint32_t flags, uint32_t maxSources);
    // Refills the streams as the background pump would, then renders `frames` stereo float
    // frames into `out`. False unless a loopback device is open.
    static bool RenderLoopback(float* out, uint32_t frames);
    // Frees every sample, stream and channel and closes the device. False when none is open.
    static bool Free();
    // Refills every stream's buffers now; the period (milliseconds) is advisory.
    static bool Update(uint32_t periodMs);

    // Global volumes 0..10,000 (larger values are clamped); re-applied to live channels at once.
    static bool SetConfig(Config option, uint32_t value);
    static uint32_t GetConfig(Config option);

    // The listener; a null argument leaves that vector unchanged. Takes effect at Apply3D.
    static bool Set3DPosition(const Vector* position, const Vector* velocity, const Vector* front,
                              const Vector* top);
    // Distance factor (world units per metre), roll-off factor and Doppler factor; a negative
    // value leaves that factor unchanged. Takes effect at Apply3D.
    static bool Set3DFactors(float distance, float rolloff, float doppler);
    // Applies the listener, the factors and every channel's 3D position.
    static void Apply3D();

    // Decodes a file in memory into a sample that can sound `maxPlaybacks` times at once
    // (at least 1); the data may be freed afterwards. 0 on a file that is not audio.
    static Handle SampleLoad(const void* data, uint64_t length, uint32_t maxPlaybacks, uint32_t flags);
    // Frees the sample and ends its channels.
    static bool SampleFree(Handle sample);
    // A new channel of the sample, stopped at the start. A channel that has stopped or ended
    // gives its place up; 0 (NoChannel) when all the sample's playbacks are busy or the
    // source pool is empty. The handle of a channel that gave its place up becomes invalid.
    static Handle SampleGetChannel(Handle sample);

    // A stream decoding a file in memory, which must stay valid until StreamFree.
    static Handle StreamCreateMemory(const void* data, uint64_t length, uint32_t flags);
    // A stream fed by StreamPutData: `channels` 1 or 2, SampleFloat in `flags`.
    static Handle StreamCreatePush(uint32_t frequency, uint32_t channels, uint32_t flags);
    // Appends bytes to a push stream (whole frames; a partial frame waits for its rest).
    // Returns the bytes now buffered and not yet played, or Invalid64 on error.
    static uint64_t StreamPutData(Handle stream, const void* data, uint32_t length);
    static bool StreamFree(Handle stream);

    // Starts or resumes a channel or stream; `restart` plays from the beginning (a push
    // stream drops what it holds).
    static bool ChannelPlay(Handle channel, bool restart);
    // Stops; a later ChannelPlay without restart continues where it stopped (a push stream
    // drops what it holds).
    static bool ChannelStop(Handle channel);
    static bool ChannelPause(Handle channel);
    static Activity ChannelIsActive(Handle channel);
    static bool ChannelSetAttribute(Handle channel, Attribute attribute, float value);
    static bool ChannelGetAttribute(Handle channel, Attribute attribute, float* value);
    // The channel's 3D position, orientation and velocity (nulls leave them); used at Apply3D.
    static bool ChannelSet3DPosition(Handle channel, const Vector* position, const Vector* orientation,
                                     const Vector* velocity);
    // Length and position in bytes of the channel's decoded format; Invalid64 on error.
    // A memory stream's length is the container's estimate until it has been decoded to the end.
    static uint64_t ChannelGetLength(Handle channel);
    static uint64_t ChannelGetPosition(Handle channel);
    // Moves to a byte position (rounded down to a frame); Position error beyond the end.
    static bool ChannelSetPosition(Handle channel, uint64_t bytes);
    // Byte and second conversions at the channel's format; negative or Invalid64 on error.
    static double ChannelBytes2Seconds(Handle channel, uint64_t bytes);
    static uint64_t ChannelSeconds2Bytes(Handle channel, double seconds);

    // The fault of this thread's latest failed call (Ok after a success).
    static Error LastError();
    static const char* ErrorText(Error error);
};

}  // namespace Talvek::Platform
