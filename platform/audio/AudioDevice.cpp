/*
 * Plays decoded samples, in-memory files and pushed float data through OpenAL, with one
 * process-wide state behind a single lock and a handle for each sample and channel. A 3D channel
 * takes one source, others take two. Sample channels share their sample's buffers, while streams
 * move a fixed set of chunks from free to queued and back. That cycle is driven by service,
 * reached from the background thread, Update, rendering and the calls that start or feed a stream.
 * Positions are frames inside and bytes at the interface. A device must be opened before anything
 * can be loaded or played.
 */
#include "platform/audio/AudioDevice.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/SourcePool.h"
#include "platform/audio/Voice.h"

namespace Talvek::Platform {

using Handle = AudioDevice::Handle;
using Error = AudioDevice::Error;
using Config = AudioDevice::Config;
using Attribute = AudioDevice::Attribute;
using Activity = AudioDevice::Activity;
using Vector = AudioDevice::Vector;

namespace {

constexpr uint64_t Invalid64 = AudioDevice::Invalid64;

constexpr uint32_t chunkFrames = 4096;        // one queued stream buffer, ~93 ms at 44.1 kHz
// Four chunks make 16384 frames, about 370 ms at 44.1 kHz. This is how far a memory stream's
// decoder runs ahead of what is heard, and why stopping has to seek it back.
constexpr uint32_t memoryStreamChunks = 4;
constexpr uint32_t pushStreamChunks = 16;
// A channel that is not 3D takes two sources, so 256 allow 128 of them at once.
constexpr uint32_t deviceSources = 256;
// A quarter of a chunk, so a stream with full chunks queued cannot run dry inside one block.
constexpr uint32_t loopbackBlock = 1024;      // frames rendered between two refills
// Well below the 93 ms of one chunk, so a playing stream gets several refill passes while a single
// full chunk plays.
constexpr auto pumpInterval = std::chrono::milliseconds(20);
constexpr float speedOfSound = 343.3f;        // metres per second

// Kept per thread, so a failure on one thread does not overwrite the result another is about to
// read. The background thread has its own copy too.
thread_local Error lastError = Error::Ok;

// Returns false so that a caller can set the error and leave in one statement; the overload below
// does the same for calls that return a handle or a number.
bool fail(Error error) {
    lastError = error;
    return false;
}

template <class T>
T fail(Error error, T value) {
    lastError = error;
    return value;
}

bool succeed() {
    lastError = Error::Ok;
    return true;
}

// Holds plain OpenAL buffer names and has no destructor, so copying it into the map is harmless
// and releaseSample is the one place where a stored sample's buffers are deleted.
struct Sample {
    ALuint buffers[2] = {0, 0};   // left and right; a mono sample plays [0] on both sides
    uint32_t bufferCount = 0;
    uint64_t frames = 0;
    uint32_t channels = 1;
    uint32_t maxPlaybacks = 1;
    bool is3D = false;
    std::vector<Handle> channelHandles;
};

enum class Kind { Sample, Memory, Push };
enum class Run { Stopped, Playing, Paused };

// One queue entry: a mono buffer per source, with right left at 0 for a 3D stream. The frame count
// is stored because a chunk may be partly filled, and positions are summed from these counts.
struct Chunk {
    ALuint left = 0;
    ALuint right = 0;
    uint32_t frames = 0;
};

// State shared by the three kinds. What was asked for is in run, while what the source is doing
// comes from voice.State(); the two differ when a sample has ended or a stream has run dry, and
// much of the logic below rests on comparing them.
struct Channel {
    Kind kind = Kind::Sample;
    Handle sample = 0;
    Voice voice;
    bool is3D = false;
    uint32_t frequency = 0;
    uint32_t channels = 2;
    Run run = Run::Stopped;
    float volume = 1.0f;
    float pan = 0.0f;
    Vector position;
    Vector orientation;
    Vector velocity;
    uint64_t heldFrame = 0;      // the position while stopped
    uint64_t lengthFrames = 0;   // sample channels
    uint64_t serial = 0;         // creation order: the oldest idle channel gives its place up first

    // Streams: buffers in flight, oldest first, and the stream frame where the oldest starts.
    std::unique_ptr<AudioDecoder> decoder;
    // A chunk is in exactly one of these two lists. The order of queued must match the order in
    // the source's queue, since retire pops its front for each buffer it unqueues.
    std::vector<Chunk> freeChunks;
    std::deque<Chunk> queued;
    uint64_t baseFrame = 0;
    // Push streams: interleaved frames not yet handed to OpenAL, and an incomplete frame.
    std::vector<float> fifo;
    // Counts floats, not frames: after 100 stereo frames it stands at 200.
    size_t fifoRead = 0;
    std::vector<uint8_t> partial;

    uint32_t bytesPerFrame() const { return channels * static_cast<uint32_t>(sizeof(float)); }
    bool isStream() const { return kind != Kind::Sample; }
};

// The lock guards every other member and the OpenAL calls made through them. The methods below
// expect it to be held and do not take it themselves; the destructor is the exception.
struct DeviceState {
    std::mutex lock;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;         // a test loopback device is open
    LPALCRENDERSAMPLESSOFT silentRender = nullptr;   // the silent stand-in output is open
    uint32_t frequency = 44100;
    std::unique_ptr<SourcePool> pool;
    std::unordered_map<Handle, Sample> samples;
    std::unordered_map<Handle, std::unique_ptr<Channel>> channels;
    // 0 is never given out, so it can mean "no sample", "none found" and "failed".
    Handle nextHandle = 1;
    uint64_t nextSerial = 1;
    // From 0 to 10000, where 10000 leaves the level unchanged. They can be set before a device is
    // open.
    uint32_t volumes[3] = {10000, 10000, 10000};   // sample, stream, music

    // The listener values and factors are only stored by their setters; Apply3D sends them to
    // OpenAL together.
    Vector listenerPosition;
    Vector listenerVelocity;
    Vector listenerFront{0.0f, 0.0f, 1.0f};
    Vector listenerTop{0.0f, 1.0f, 0.0f};
    float distanceFactor = 1.0f;
    float rolloffFactor = 1.0f;
    float dopplerFactor = 1.0f;

    std::thread pump;
    std::condition_variable wake;
    bool stopping = false;

    ~DeviceState();
    bool open() const { return device != nullptr; }
    Handle newHandle();
    Channel* find(Handle handle);
    float categoryGain(const Channel& channel) const;
    void applyGains(Channel& channel);
    bool idle(Channel& channel);
    bool ended(Channel& channel);
    bool takeVoice(Channel& channel, bool is3D);
    bool reclaimIdle(Handle except);
    void release(Handle handle);
    void releaseSample(Handle handle);
    void closeDevice();

    uint64_t frames(Channel& channel);
    uint64_t streamFrames(Channel& channel);
    void flush(Channel& channel);
    void fill(Channel& channel);
    // Unqueues the buffers the source has finished, advancing the base frame past them.
    void retire(Channel& channel);
    // Paused while it had run dry (its source stopped): nothing queued has played.
    static bool heldInStall(Channel& channel) {
        // The run state is tested as well because a stopped source means something else for a
        // playing stream: there its processed buffers really were heard.
        return channel.run == Run::Paused && channel.voice.State() != AL_PAUSED;
    }
    void service(Channel& channel);
    void pumpAll();
    bool startDevice(ALCdevice* device, const ALCint* attributes, uint32_t frequency, uint32_t sources);
    bool startSilent(uint32_t frequency);
    void renderSilent(std::vector<float>& scratch, uint32_t frames);
};

DeviceState& device() {
    static DeviceState state;
    return state;
}

// Runs `body` on a channel or stream under the device's lock; `failed` when there is none.
template <class Result, class Body>
Result onChannel(Handle handle, Result failed, Body&& body) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    // A closed device and an unknown handle give the same error. The body runs with the lock held,
    // and the mutex is not recursive, so it must not call a public AudioDevice method.
    Channel* channel = state.open() ? state.find(handle) : nullptr;
    if (channel == nullptr) {
        return fail(Error::Handle, failed);
    }
    return body(state, *channel);
}

// A push stream forgets the frames it has not played yet.
void dropPending(Channel& channel) {
    channel.fifo.clear();
    channel.fifoRead = 0;
    channel.partial.clear();
}

DeviceState::~DeviceState() {
    // A device left open at exit is closed here, so the pump thread is joined, not abandoned.
    {
        std::lock_guard guard(lock);
        stopping = true;
    }
    // The lock is released before the join, because the thread needs it to wake from its wait and
    // see the flag.
    wake.notify_all();
    if (pump.joinable()) {
        pump.join();
    }
    std::lock_guard guard(lock);
    closeDevice();
}

Handle DeviceState::newHandle() {
    Handle handle = nextHandle++;
    // After the counter wraps, 0 is skipped. Handles therefore do not show age reliably, which is
    // why channels also carry a serial.
    if (nextHandle == 0) {
        nextHandle = 1;
    }
    return handle;
}

Channel* DeviceState::find(Handle handle) {
    auto it = channels.find(handle);
    return it == channels.end() ? nullptr : it->second.get();
}

float DeviceState::categoryGain(const Channel& channel) const {
    // Both stream kinds share one category. A setting of 2500 gives a gain of 0.25, passed along
    // with the channel's own volume.
    uint32_t value = channel.kind == Kind::Sample ? volumes[0] : volumes[1];
    return static_cast<float>(value) / 10000.0f;
}

void DeviceState::applyGains(Channel& channel) {
    // A 3D channel is placed by its position, so its pan is passed as centre.
    channel.voice.Gains(channel.volume, channel.is3D ? 0.0f : channel.pan, categoryGain(channel));
}

// A sample channel that was stopped or has played to its end can give its sources up.
bool DeviceState::idle(Channel& channel) {
    if (channel.kind != Kind::Sample) {
        return false;
    }
    return channel.run == Run::Stopped || ended(channel);
}

// Played to the end: a sample's source stopped by itself, or a memory stream drained with
// nothing left to decode. A push stream never ends; it stalls.
bool DeviceState::ended(Channel& channel) {
    if (channel.run != Run::Playing || channel.kind == Kind::Push) {
        return false;
    }
    ALint state = channel.voice.State();
    if (channel.kind == Kind::Sample) {
        return state == AL_STOPPED;
    }
    // All three conditions are needed: a source can run dry while the decoder still has data, and
    // the decoder can be at its end while its last chunks are still playing.
    return state != AL_PLAYING && channel.decoder->AtEnd() &&
           channel.voice.Processed() >= static_cast<ALint>(channel.queued.size());
}

bool DeviceState::reclaimIdle(Handle except) {
    Handle oldest = 0;
    uint64_t oldestSerial = ~uint64_t{0};
    for (auto& [handle, channel] : channels) {
        // The lowest serial is the channel created first. Playing and paused channels and all
        // streams are passed over, so a reclaim does not cut off a sound in progress.
        if (handle != except && channel->serial < oldestSerial && idle(*channel)) {
            oldest = handle;
            oldestSerial = channel->serial;
        }
    }
    if (oldest == 0) {
        return false;
    }
    release(oldest);
    return true;
}

bool DeviceState::takeVoice(Channel& channel, bool is3D) {
    uint32_t count = is3D ? 1 : 2;
    ALuint sources[2] = {0, 0};
    // Each failed attempt gives up one idle channel, so the loop ends with enough sources or with
    // nothing left to reclaim. The new channel is not in the map yet and cannot be picked itself.
    while (!pool->Take(count, sources)) {
        if (!reclaimIdle(0)) {
            return false;
        }
    }
    channel.voice.Attach(sources, count);
    return true;
}

void DeviceState::release(Handle handle) {
    auto it = channels.find(handle);
    if (it == channels.end()) {
        return;
    }
    Channel& channel = *it->second;
    ALuint sources[2] = {0, 0};
    // The sources leave the channel and return to the pool before any buffer is deleted, because
    // OpenAL refuses to delete a buffer that a source still uses.
    uint32_t count = channel.voice.Detach(sources);
    pool->Give(sources, count);
    // Buffers can be deleted only once no source holds them.
    for (const Chunk& chunk : channel.queued) {
        channel.freeChunks.push_back(chunk);
    }
    for (const Chunk& chunk : channel.freeChunks) {
        alDeleteBuffers(1, &chunk.left);
        if (chunk.right != 0) {
            alDeleteBuffers(1, &chunk.right);
        }
    }
    // Streams have no sample and keep 0 here. Removing the handle from the sample's list keeps
    // that list free of dead channels, which SampleGetChannel relies on when it dereferences find.
    if (channel.sample != 0) {
        auto sample = samples.find(channel.sample);
        if (sample != samples.end()) {
            auto& list = sample->second.channelHandles;
            list.erase(std::remove(list.begin(), list.end(), handle), list.end());
        }
    }
    channels.erase(it);
}

void DeviceState::releaseSample(Handle handle) {
    auto it = samples.find(handle);
    if (it == samples.end()) {
        return;
    }
    // The list is copied because release removes entries from the original while this loop runs.
    // The channels go first, so that no source still uses the buffers deleted below.
    std::vector<Handle> owned = it->second.channelHandles;
    for (Handle channel : owned) {
        release(channel);
    }
    alDeleteBuffers(static_cast<ALsizei>(it->second.bufferCount), it->second.buffers);
    samples.erase(it);
}

void DeviceState::closeDevice() {
    if (!open()) {
        return;
    }
    // Handles are collected first because release erases from the map being walked. Channels go
    // before samples for the sake of the shared buffers.
    std::vector<Handle> all;
    for (auto& [handle, channel] : channels) {
        all.push_back(handle);
    }
    for (Handle handle : all) {
        release(handle);
    }
    std::vector<Handle> allSamples;
    for (auto& [handle, sample] : samples) {
        allSamples.push_back(handle);
    }
    for (Handle handle : allSamples) {
        releaseSample(handle);
    }
    // The pool goes while the context is still current, since OpenAL calls need one. The context
    // must then be released before it is destroyed, and destroyed before its device is closed.
    pool.reset();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
    render = nullptr;
    silentRender = nullptr;
}

uint64_t DeviceState::streamFrames(Channel& channel) {
    ALint state = channel.voice.State();
    // The source's offset counts from the start of its oldest queued buffer, and baseFrame is
    // where that buffer begins in the stream. With a base of 8192 and an offset of 1000, frame
    // 9192 is being heard.
    if (state == AL_PLAYING || state == AL_PAUSED) {
        return channel.baseFrame + static_cast<uint64_t>(channel.voice.Offset());
    }
    if (heldInStall(channel)) {
        return channel.baseFrame;
    }
    // Drained or not yet started: the processed buffers are what has been played.
    uint64_t played = channel.baseFrame;
    ALint processed = channel.voice.Processed();
    for (ALint i = 0; i < processed && i < static_cast<ALint>(channel.queued.size()); ++i) {
        played += channel.queued[static_cast<size_t>(i)].frames;
    }
    return played;
}

uint64_t DeviceState::frames(Channel& channel) {
    if (channel.run == Run::Stopped) {
        return channel.heldFrame;
    }
    if (channel.isStream()) {
        return streamFrames(channel);
    }
    ALint state = channel.voice.State();
    if (state == AL_PLAYING || state == AL_PAUSED) {
        return static_cast<uint64_t>(channel.voice.Offset());
    }
    // A source that stopped while the channel counts as running has played to the end. One that
    // never started still stands at the held frame.
    return state == AL_STOPPED ? channel.lengthFrames : channel.heldFrame;
}

// Drops every queued buffer; the base frame becomes what had been played.
void DeviceState::flush(Channel& channel) {
    // The position is read before the queue is cleared, because it depends on the source's offset
    // and processed count.
    channel.baseFrame = streamFrames(channel);
    channel.voice.Clear();
    for (const Chunk& chunk : channel.queued) {
        channel.freeChunks.push_back(chunk);
    }
    channel.queued.clear();
}

void DeviceState::fill(Channel& channel) {
    std::vector<float> block;
    std::vector<float> left(chunkFrames);
    std::vector<float> right(chunkFrames);
    while (!channel.freeChunks.empty()) {
        uint32_t got = 0;
        const float* interleaved = nullptr;
        if (channel.kind == Kind::Memory) {
            // The decoder returns fewer than chunkFrames only at its end, so a memory stream's
            // chunks are full except the last one.
            block.resize(static_cast<size_t>(chunkFrames) * channel.channels);
            got = channel.decoder->Read(block.data(), chunkFrames);
            interleaved = block.data();
        } else {
            size_t available = (channel.fifo.size() - channel.fifoRead) / channel.channels;
            // A push stream queues whatever is there, so a small put makes a short chunk. Once all
            // chunks are in flight, the rest waits in the fifo until one is retired.
            got = static_cast<uint32_t>(std::min<size_t>(available, chunkFrames));
            interleaved = channel.fifo.data() + channel.fifoRead;
            channel.fifoRead += static_cast<size_t>(got) * channel.channels;
        }
        if (got == 0) {
            break;
        }
        for (uint32_t i = 0; i < got; ++i) {
            // The last channel of the frame feeds the right side: for stereo, frame 3 reads
            // indices 6 and 7; for mono both reads hit index 3, so both sides get the same sound.
            left[i] = interleaved[static_cast<size_t>(i) * channel.channels];
            right[i] = interleaved[static_cast<size_t>(i) * channel.channels + channel.channels - 1];
        }
        Chunk chunk = channel.freeChunks.back();
        channel.freeChunks.pop_back();
        chunk.frames = got;
        auto bytes = static_cast<ALsizei>(got * sizeof(float));
        auto rate = static_cast<ALsizei>(channel.frequency);
        alBufferData(chunk.left, AL_FORMAT_MONO_FLOAT32, left.data(), bytes, rate);
        if (chunk.right != 0) {
            alBufferData(chunk.right, AL_FORMAT_MONO_FLOAT32, right.data(), bytes, rate);
        }
        channel.voice.Queue(chunk.left, chunk.right);
        channel.queued.push_back(chunk);
    }
    // Once everything has been taken, the read index returns to 0 together with the data.
    // Resetting only one of them would skip or repeat frames.
    if (channel.kind == Kind::Push && channel.fifoRead == channel.fifo.size()) {
        channel.fifo.clear();
        channel.fifoRead = 0;
    }
}

// Hands played buffers back, refills them, and restarts a playing stream that ran dry.
void DeviceState::retire(Channel& channel) {
    ALint processed = channel.voice.Processed();
    for (ALint i = 0; i < processed && !channel.queued.empty(); ++i) {
        Chunk chunk;
        channel.voice.Unqueue(chunk.left, chunk.right);
        // The base moves by the frames of the chunk that leaves, so base plus offset gives the
        // same position before and after the unqueue.
        channel.baseFrame += channel.queued.front().frames;
        channel.freeChunks.push_back(channel.queued.front());
        channel.queued.pop_front();
    }
}

void DeviceState::service(Channel& channel) {
    // A stopped source counts every queued buffer as processed: for a stream paused while it
    // waited for data, what is queued has not been heard and waits for the resume.
    if (!heldInStall(channel)) {
        retire(channel);
    }
    // Refilling comes before the restart, so a stream that ran dry starts again with data queued.
    // A stopped or paused stream is filled but stays silent, because only Run::Playing passes the
    // test below.
    fill(channel);
    if (channel.run == Run::Playing && channel.voice.State() != AL_PLAYING && !channel.queued.empty()) {
        channel.voice.Play();
    }
}

void DeviceState::pumpAll() {
    for (auto& [handle, channel] : channels) {
        if (channel->isStream()) {
            service(*channel);
        }
    }
}

bool DeviceState::startDevice(ALCdevice* opened, const ALCint* attributes, uint32_t rate, uint32_t sources) {
    // Takes ownership of the opened device: each failure path below closes it, so callers can pass
    // the result of an open call straight in, even a null one.
    if (opened == nullptr) {
        return fail(Error::Device);
    }
    ALCcontext* created = alcCreateContext(opened, attributes);
    if (created == nullptr || alcMakeContextCurrent(created) == ALC_FALSE) {
        if (created != nullptr) {
            alcDestroyContext(created);
        }
        alcCloseDevice(opened);
        return fail(Error::Device);
    }
    // Each buffer here is uploaded as mono float, so a device without this extension could play
    // nothing and is refused at once.
    if (alIsExtensionPresent("AL_EXT_FLOAT32") == AL_FALSE) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(created);
        alcCloseDevice(opened);
        return fail(Error::Device);
    }
    device = opened;
    context = created;
    frequency = rate;
    pool = std::make_unique<SourcePool>(sources);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return succeed();
}

// The loopback entry points; false (Device) when this OpenAL has none.
bool loopbackFunctions(LPALCLOOPBACKOPENDEVICESOFT& open, LPALCRENDERSAMPLESSOFT& render) {
    open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    return open != nullptr && render != nullptr ? true : fail(Error::Device);
}

// Without an output device the mixer still runs on a loopback device whose frames are
// thrown away, so channels play, advance and end at the pace they would be heard.
bool DeviceState::startSilent(uint32_t rate) {
    LPALCLOOPBACKOPENDEVICESOFT openLoopback = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    if (!loopbackFunctions(openLoopback, renderSamples)) {
        return false;
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, static_cast<ALCint>(rate), ALC_MONO_SOURCES,
                                 static_cast<ALCint>(deviceSources), 0};
    // startDevice clears both the context and the device on failure, so no half-open output
    // remains. silentRender is set only after success, and its being non-null is what marks the
    // output as silent.
    if (!startDevice(openLoopback(nullptr), attributes, rate, deviceSources)) {
        return false;
    }
    silentRender = renderSamples;
    return true;
}

// Mixes `frames` frames of the silent output into nothing, refilling streams between blocks.
void DeviceState::renderSilent(std::vector<float>& scratch, uint32_t frames) {
    scratch.resize(static_cast<size_t>(loopbackBlock) * 2);
    for (uint32_t done = 0; done < frames;) {
        // For 2500 frames the blocks are 1024, 1024 and 452. Each block overwrites the same
        // scratch memory, since nobody hears it.
        const uint32_t block = std::min(loopbackBlock, frames - done);
        pumpAll();
        silentRender(device, scratch.data(), static_cast<ALCsizei>(block));
        done += block;
    }
}

// Splits interleaved frames into the one or two mono buffers of a sample.
bool uploadSample(Sample& sample, const std::vector<float>& frames, uint32_t channels, uint32_t rate) {
    size_t count = frames.size() / channels;
    sample.frames = count;
    sample.channels = channels;
    sample.bufferCount = channels;
    // Clears an error left by an earlier call; the check at the end would otherwise blame this
    // upload for it.
    alGetError();
    alGenBuffers(static_cast<ALsizei>(channels), sample.buffers);
    if (channels == 1) {
        alBufferData(sample.buffers[0], AL_FORMAT_MONO_FLOAT32, frames.data(),
                     static_cast<ALsizei>(count * sizeof(float)), static_cast<ALsizei>(rate));
    } else {
        std::vector<float> side(count);
        for (uint32_t c = 0; c < 2; ++c) {
            for (size_t i = 0; i < count; ++i) {
                // For two channels, c = 0 collects indices 0, 2, 4 and c = 1 collects 1, 3, 5. The
                // decoder delivers at most two, which matches the size of the buffers array.
                side[i] = frames[i * 2 + c];
            }
            alBufferData(sample.buffers[c], AL_FORMAT_MONO_FLOAT32, side.data(),
                         static_cast<ALsizei>(count * sizeof(float)), static_cast<ALsizei>(rate));
        }
    }
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(static_cast<ALsizei>(channels), sample.buffers);
        return false;
    }
    return true;
}

// Gives a new stream channel its voice and its empty buffers.
Handle addStream(DeviceState& state, std::unique_ptr<Channel> channel, uint32_t chunks) {
    // Sources are taken before any buffer is generated, so a refusal leaves no buffers to delete.
    if (!state.takeVoice(*channel, channel->is3D)) {
        return fail(Error::NoChannel, Handle{0});
    }
    for (uint32_t i = 0; i < chunks; ++i) {
        Chunk chunk;
        alGenBuffers(1, &chunk.left);
        // A 3D stream has one source and needs no right buffer. The 0 left there is what fill and
        // release test for.
        if (!channel->is3D) {
            alGenBuffers(1, &chunk.right);
        }
        channel->freeChunks.push_back(chunk);
    }
    channel->serial = state.nextSerial++;
    state.applyGains(*channel);
    Handle handle = state.newHandle();
    state.channels.emplace(handle, std::move(channel));
    succeed();
    return handle;
}

// OpenAL Soft and the ALSA library it loads print their own console lines when a device
// cannot be opened (about ten on a machine without a sound card). The game says it once in
// its own log ("no audio device; sound is off"), so theirs are kept off the terminal: OpenAL
// Soft's log level is set to none unless the user chose one, and ALSA's error handler, when
// the library is present, is replaced by one that drops the message.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);

void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void quietLibraryConsoles() {
    // The final 0 means do not overwrite, so a level the user has set stays in force.
    static_cast<void>(setenv("ALSOFT_LOGLEVEL", "0", 0));
    // Kept loaded for the process: OpenAL Soft loads the same library for its ALSA output.
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (alsa == nullptr) {
        return;
    }
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        static_cast<void>(set(&dropAlsaMessage));
    }
}

}  // namespace

bool AudioDevice::Init(int deviceNumber, uint32_t frequency, uint32_t flags, void* window) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    if (state.open()) {
        return fail(Error::Already);
    }
    // Both accepted numbers lead to the system's default output, because the open call below names
    // no device.
    if (deviceNumber != AudioDevice::DefaultDevice && deviceNumber != 1) {
        return fail(Error::Device);
    }
    ALCint attributes[] = {ALC_FREQUENCY, static_cast<ALCint>(frequency), ALC_MONO_SOURCES,
                           static_cast<ALCint>(deviceSources), 0};
    // Has to run before the open call, which is where the libraries would print.
    quietLibraryConsoles();
    // The silent output is tried only if the real one fails. Failure is reported only when neither
    // can be started.
    if (!state.startDevice(alcOpenDevice(nullptr), attributes, frequency, deviceSources) &&
        !state.startSilent(frequency)) {
        return false;
    }
    // A real output plays on its own clock, so streams are refilled in the background too;
    // the silent output is mixed here, as far as the clock has gone since the last pass (at
    // most a second after a stall, so a late pass does not mix for long under the lock).
    state.stopping = false;
    // The new thread blocks on the lock until Init returns, so it does not see a half-built state.
    // The captured reference stays valid because the state is a static whose destructor joins the
    // thread.
    state.pump = std::thread([&state] {
        std::unique_lock hold(state.lock);
        std::vector<float> scratch;
        auto mixedUntil = std::chrono::steady_clock::now();
        while (!state.stopping) {
            if (state.silentRender != nullptr) {
                const auto now = std::chrono::steady_clock::now();
                const double seconds = std::chrono::duration<double>(now - mixedUntil).count();
                // A normal 20 ms pass at 44100 Hz mixes about 882 frames; after a 5 second stall
                // the limit makes it 44100.
                const auto frames = static_cast<uint32_t>(std::min(seconds, 1.0) * state.frequency);
                state.renderSilent(scratch, frames);
                mixedUntil = now;
            } else {
                state.pumpAll();
            }
            // The wait releases the lock, which lets the other calls in between passes. A notify
            // from Free or the destructor ends it early, and the loop then tests the flag.
            state.wake.wait_for(hold, pumpInterval);
        }
    });
    return succeed();
}

bool AudioDevice::IsSilent() {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    return state.silentRender != nullptr;
}

bool AudioDevice::InitLoopback(uint32_t frequency, uint32_t flags, uint32_t maxSources) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    if (state.open()) {
        return fail(Error::Already);
    }
    LPALCLOOPBACKOPENDEVICESOFT openLoopback = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    if (!loopbackFunctions(openLoopback, render)) {
        return false;
    }
    // Head-related filtering and the output limiter are switched off because both would alter the
    // mix, and the caller is to receive the plain samples.
    ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                           ALC_FREQUENCY, static_cast<ALCint>(frequency), ALC_HRTF_SOFT, ALC_FALSE,
                           ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, ALC_MONO_SOURCES,
                           static_cast<ALCint>(std::max<uint32_t>(maxSources, 1)), 0};
    if (!state.startDevice(openLoopback(nullptr), attributes, frequency, maxSources)) {
        return false;
    }
    // No background thread is started for this device: its time moves only as far as
    // RenderLoopback is asked to render, which makes the output repeatable.
    state.render = render;
    return true;
}

bool AudioDevice::RenderLoopback(float* out, uint32_t frames) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    if (state.render == nullptr) {
        return fail(Error::NotInitialised);
    }
    for (uint32_t done = 0; done < frames;) {
        uint32_t block = std::min(loopbackBlock, frames - done);
        // Streams are refilled before each block, because a long request could otherwise play out
        // everything that is queued. The output is stereo, hence two floats per frame in the
        // pointer step.
        state.pumpAll();
        state.render(state.device, out + static_cast<size_t>(done) * 2, static_cast<ALCsizei>(block));
        done += block;
    }
    return succeed();
}

bool AudioDevice::Free() {
    DeviceState& state = device();
    {
        std::lock_guard guard(state.lock);
        if (!state.open()) {
            return fail(Error::NotInitialised);
        }
        // The flag is set and the lock dropped before the join; holding it would deadlock with the
        // thread, which must reacquire it to leave its wait. A loopback device has no thread, so
        // joinable() is false there.
        state.stopping = true;
    }
    state.wake.notify_all();
    if (state.pump.joinable()) {
        state.pump.join();
    }
    std::lock_guard guard(state.lock);
    state.closeDevice();
    return succeed();
}

bool AudioDevice::Update(uint32_t periodMs) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    if (!state.open()) {
        return fail(Error::NotInitialised);
    }
    // An extra refill pass on the caller's thread, for streams only. It does not advance the
    // silent output, which the background thread mixes.
    state.pumpAll();
    return succeed();
}

bool AudioDevice::SetConfig(Config option, uint32_t value) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    // Turns the option into an index of volumes, which relies on the three volume options having
    // consecutive values in the order sample, stream, music.
    int index = static_cast<int>(option) - static_cast<int>(Config::SampleVolume);
    if (index < 0 || index > 2) {
        return fail(Error::Illegal);
    }
    state.volumes[index] = std::min<uint32_t>(value, 10000);
    // With no device open the value is just stored; channels created later pick it up when their
    // gains are first applied.
    if (state.open()) {
        for (auto& [handle, channel] : state.channels) {
            state.applyGains(*channel);
        }
    }
    return succeed();
}

uint32_t AudioDevice::GetConfig(Config option) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    int index = static_cast<int>(option) - static_cast<int>(Config::SampleVolume);
    if (index < 0 || index > 2) {
        return fail(Error::Illegal, ~uint32_t{0});
    }
    succeed();
    return state.volumes[index];
}

bool AudioDevice::Set3DPosition(const Vector* position, const Vector* velocity, const Vector* front,
                                const Vector* top) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    if (!state.open()) {
        return fail(Error::NotInitialised);
    }
    // A null argument keeps the stored value, so one part can be changed alone.
    if (position != nullptr) state.listenerPosition = *position;
    if (velocity != nullptr) state.listenerVelocity = *velocity;
    if (front != nullptr) state.listenerFront = *front;
    if (top != nullptr) state.listenerTop = *top;
    return succeed();
}

bool AudioDevice::Set3DFactors(float distance, float rolloff, float doppler) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    if (!state.open()) {
        return fail(Error::NotInitialised);
    }
    // Zero is refused for the distance only, because Apply3D divides by it: 1 gives a speed of
    // sound of 343.3 units per second, 0.5 gives 686.6. For the other two, zero is valid and
    // switches the effect off.
    if (distance > 0.0f) state.distanceFactor = distance;
    if (rolloff >= 0.0f) state.rolloffFactor = rolloff;
    if (doppler >= 0.0f) state.dopplerFactor = doppler;
    return succeed();
}

// The engine's frame is left-handed, OpenAL's right-handed: every z flips.
void AudioDevice::Apply3D() {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    if (!state.open()) {
        fail(Error::NotInitialised);
        return;
    }
    const Vector& p = state.listenerPosition;
    const Vector& v = state.listenerVelocity;
    const Vector& f = state.listenerFront;
    const Vector& t = state.listenerTop;
    alListener3f(AL_POSITION, p.x, p.y, -p.z);
    alListener3f(AL_VELOCITY, v.x, v.y, -v.z);
    const ALfloat orientation[6] = {f.x, f.y, -f.z, t.x, t.y, -t.z};
    alListenerfv(AL_ORIENTATION, orientation);
    // The distance factor is metres per world unit, so sound travels 343 m/s in those units.
    alSpeedOfSound(speedOfSound / state.distanceFactor);
    alDopplerFactor(state.dopplerFactor);
    for (auto& [handle, channel] : state.channels) {
        // Moves made through ChannelSet3DPosition are heard only from here on. Channels without 3D
        // have no place in the world and are skipped.
        if (channel->is3D) {
            channel->voice.Place(channel->position, channel->velocity, channel->orientation, state.rolloffFactor);
        }
    }
    succeed();
}

Handle AudioDevice::SampleLoad(const void* data, uint64_t length, uint32_t maxPlaybacks, uint32_t flags) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    if (!state.open()) {
        return fail(Error::NotInitialised, Handle{0});
    }
    if (maxPlaybacks == 0) {
        return fail(Error::Illegal, Handle{0});
    }
    Sample sample;
    sample.is3D = (flags & AudioDevice::Sample3D) != 0;
    sample.maxPlaybacks = maxPlaybacks;
    std::vector<float> frames;
    uint32_t channels = 0;
    std::string error;
    // A 3D sample is mixed down to mono, since its voice has a single source and OpenAL does not
    // position stereo buffers. Everything is converted to the device's rate, so frame counts of
    // samples share one time base.
    if (!AudioDecoder::DecodeAll(data, length, state.frequency, sample.is3D ? 1 : 0, frames, channels, error)) {
        return fail(Error::Format, Handle{0});
    }
    if (!uploadSample(sample, frames, channels, state.frequency)) {
        return fail(Error::Memory, Handle{0});
    }
    Handle handle = state.newHandle();
    state.samples.emplace(handle, sample);
    succeed();
    return handle;
}

bool AudioDevice::SampleFree(Handle sample) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    if (!state.open()) {
        return fail(Error::NotInitialised);
    }
    if (state.samples.count(sample) == 0) {
        return fail(Error::Handle);
    }
    state.releaseSample(sample);
    return succeed();
}

Handle AudioDevice::SampleGetChannel(Handle sampleHandle) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    if (!state.open()) {
        return fail(Error::NotInitialised, Handle{0});
    }
    auto it = state.samples.find(sampleHandle);
    if (it == state.samples.end()) {
        return fail(Error::Handle, Handle{0});
    }
    // Handles are appended as channels are created, so the first idle one found is the oldest. A
    // channel that was fetched but not played yet also counts as idle, so with a limit of 1 a
    // second request replaces it.
    if (it->second.channelHandles.size() >= it->second.maxPlaybacks) {
        // The sample is at its limit: its oldest idle channel makes room, else there is none.
        Handle oldest = 0;
        for (Handle handle : it->second.channelHandles) {
            if (state.idle(*state.find(handle))) {
                oldest = handle;
                break;
            }
        }
        if (oldest == 0) {
            return fail(Error::NoChannel, Handle{0});
        }
        state.release(oldest);
    }
    const Sample& sample = it->second;
    auto channel = std::make_unique<Channel>();
    channel->kind = Kind::Sample;
    channel->sample = sampleHandle;
    channel->is3D = sample.is3D;
    channel->frequency = state.frequency;
    channel->channels = sample.channels;
    channel->lengthFrames = sample.frames;
    if (!state.takeVoice(*channel, sample.is3D)) {
        return fail(Error::NoChannel, Handle{0});
    }
    // A mono sample uses the same buffer for both sources, which puts it in the centre. Nothing is
    // copied, so many channels can share one sample.
    channel->voice.Buffers(sample.buffers[0], sample.bufferCount == 2 ? sample.buffers[1] : sample.buffers[0]);
    channel->serial = state.nextSerial++;
    state.applyGains(*channel);
    Handle handle = state.newHandle();
    state.channels.emplace(handle, std::move(channel));
    it->second.channelHandles.push_back(handle);
    succeed();
    return handle;
}

Handle AudioDevice::StreamCreateMemory(const void* data, uint64_t length, uint32_t flags) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    if (!state.open()) {
        return fail(Error::NotInitialised, Handle{0});
    }
    auto channel = std::make_unique<Channel>();
    channel->kind = Kind::Memory;
    channel->is3D = (flags & AudioDevice::Sample3D) != 0;
    channel->frequency = state.frequency;
    channel->decoder = std::make_unique<AudioDecoder>();
    // The decoder keeps the pointer and reads from it as the stream plays, so the caller's bytes
    // must stay in place until the stream is freed.
    if (!channel->decoder->Open(data, length, state.frequency, channel->is3D ? 1 : 0)) {
        return fail(Error::Format, Handle{0});
    }
    channel->channels = channel->decoder->Channels();
    return addStream(state, std::move(channel), memoryStreamChunks);
}

Handle AudioDevice::StreamCreatePush(uint32_t frequency, uint32_t channels, uint32_t flags) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    if (!state.open()) {
        return fail(Error::NotInitialised, Handle{0});
    }
    bool is3D = (flags & AudioDevice::Sample3D) != 0;
    if ((flags & AudioDevice::SampleFloat) == 0) {
        return fail(Error::Format, Handle{0});
    }
    // A 3D stream has to be mono because it has one source. The stream keeps its own rate, which
    // is handed to OpenAL with each buffer.
    if (frequency == 0 || channels == 0 || channels > 2 || (is3D && channels != 1)) {
        return fail(Error::Illegal, Handle{0});
    }
    auto channel = std::make_unique<Channel>();
    channel->kind = Kind::Push;
    channel->is3D = is3D;
    channel->frequency = frequency;
    channel->channels = channels;
    return addStream(state, std::move(channel), pushStreamChunks);
}

uint64_t AudioDevice::StreamPutData(Handle stream, const void* data, uint32_t length) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    Channel* channel = state.open() ? state.find(stream) : nullptr;
    if (channel == nullptr || channel->kind != Kind::Push) {
        return fail(Error::Handle, Invalid64);
    }
    if (data == nullptr && length > 0) {
        return fail(Error::Illegal, Invalid64);
    }
    auto* bytes = static_cast<const uint8_t*>(data);
    channel->partial.insert(channel->partial.end(), bytes, bytes + length);
    // Data may arrive split anywhere. With 8-byte stereo frames, a put of 20 bytes moves 16 into
    // the fifo and keeps 4; the next 12 bytes complete two more frames.
    size_t whole = channel->partial.size() / channel->bytesPerFrame() * channel->bytesPerFrame();
    size_t start = channel->fifo.size();
    channel->fifo.resize(start + whole / sizeof(float));
    std::memcpy(channel->fifo.data() + start, channel->partial.data(), whole);
    channel->partial.erase(channel->partial.begin(), channel->partial.begin() + static_cast<std::ptrdiff_t>(whole));
    state.service(*channel);

    uint64_t queuedFrames = 0;
    for (const Chunk& chunk : channel->queued) {
        queuedFrames += chunk.frames;
    }
    // Example: base 8192, three full chunks (12288 frames) and a position of 9192 leave 11288
    // unplayed. With 500 frames waiting in the fifo that is 11788 frames, or 94304 bytes in
    // stereo.
    uint64_t unplayed = channel->baseFrame + queuedFrames - state.streamFrames(*channel);
    uint64_t waiting = (channel->fifo.size() - channel->fifoRead) / channel->channels;
    succeed();
    return (unplayed + waiting) * channel->bytesPerFrame();
}

bool AudioDevice::StreamFree(Handle stream) {
    DeviceState& state = device();
    std::lock_guard guard(state.lock);
    Channel* channel = state.open() ? state.find(stream) : nullptr;
    // Sample channels are refused here; they go when reclaimed, with their sample or with the
    // device.
    if (channel == nullptr || !channel->isStream()) {
        return fail(Error::Handle);
    }
    state.release(stream);
    return succeed();
}

bool AudioDevice::ChannelPlay(Handle handle, bool restart) {
    return onChannel(handle, false, [&](DeviceState& state, Channel& c) {
        if (!restart && c.run == Run::Paused) {
            // Read before run changes, because heldInStall is true only for a paused channel.
            const bool held = state.heldInStall(c);
            c.run = Run::Playing;
            if (c.isStream()) {
                // Played before the refill counts anything as processed: the source starts
                // on the first of the buffers queued while it was held.
                if (held && !c.queued.empty()) {
                    c.voice.Play();
                }
                state.service(c);
            } else {
                c.voice.Play();
            }
            return succeed();
        }
        bool ended = state.ended(c);
        if (!restart && c.run == Run::Playing && !ended) {
            return succeed();
        }
        // Restarted, resumed after a stop, or played again after reaching the end (from the start).
        uint64_t start = restart || ended ? 0 : c.heldFrame;
        if (c.kind == Kind::Sample) {
            // A sample stopped after its end holds its full length as position, so it starts over
            // instead of starting with nothing to play.
            if (start >= c.lengthFrames) {
                start = 0;
            }
            c.voice.Stop();
            c.voice.Rewind();
            if (start > 0) {
                c.voice.Offset(static_cast<ALint>(start));
            }
            c.voice.Play();
        } else if (c.kind == Kind::Memory) {
            // The flush comes first because it sets the base frame to the old position, which the
            // new start then replaces. The run state has to be Playing before service, or the
            // source would not be started.
            state.flush(c);
            c.decoder->Seek(start);
            c.baseFrame = start;
            c.run = Run::Playing;
            state.service(c);
        } else {
            // Without restart, a stopped push stream keeps the data put into it since the stop and
            // begins with it; a restart discards both the queued and the waiting frames.
            if (restart) {
                state.flush(c);
                dropPending(c);
            }
            c.run = Run::Playing;
            state.service(c);
        }
        c.run = Run::Playing;
        return succeed();
    });
}

bool AudioDevice::ChannelStop(Handle handle) {
    return onChannel(handle, false, [&](DeviceState& state, Channel& c) {
        // Read before anything is stopped, since stopping the source or clearing its queue loses
        // the position.
        uint64_t at = state.frames(c);
        if (c.kind == Kind::Sample) {
            c.voice.Stop();
        } else {
            state.flush(c);
            if (c.kind == Kind::Memory) {
                // The decoder is ahead by the queued chunks. With 10000 frames heard and 16384
                // decoded, it returns to 10000 so that no sound is lost at the next start.
                c.decoder->Seek(at);
            } else {
                dropPending(c);
            }
            c.baseFrame = at;
        }
        c.heldFrame = at;
        c.run = Run::Stopped;
        return succeed();
    });
}

bool AudioDevice::ChannelPause(Handle handle) {
    return onChannel(handle, false, [&](DeviceState& state, Channel& c) {
        if (c.run != Run::Playing) {
            return fail(Error::NotPlaying);
        }
        if (c.isStream() && c.voice.State() != AL_PLAYING) {
            // Ran dry: what it played is retired now, so all that stays queued is unheard.
            state.retire(c);
        }
        c.voice.Pause();
        c.run = Run::Paused;
        return succeed();
    });
}

Activity AudioDevice::ChannelIsActive(Handle handle) {
    return onChannel(handle, Activity::Stopped, [&](DeviceState& state, Channel& c) {
        succeed();
        if (c.run == Run::Stopped) {
            return Activity::Stopped;
        }
        if (c.run == Run::Paused) {
            return Activity::Paused;
        }
        // A sample that has ended is still marked as Playing in run, so the source's own state
        // decides between playing and stopped.
        if (c.voice.State() == AL_PLAYING) {
            return Activity::Playing;
        }
        if (c.kind == Kind::Sample) {
            return Activity::Stopped;
        }
        // A stream that ran dry is refilled (and restarted) here if it has anything left.
        state.service(c);
        if (c.voice.State() == AL_PLAYING) {
            return Activity::Playing;
        }
        // The refill found nothing. A push stream may still get data and so counts as stalled,
        // whereas a memory stream is finished.
        return c.kind == Kind::Push ? Activity::Stalled : Activity::Stopped;
    });
}

bool AudioDevice::ChannelSetAttribute(Handle handle, Attribute attribute, float value) {
    return onChannel(handle, false, [&](DeviceState& state, Channel& c) {
        switch (attribute) {
        // Out-of-range values are clamped, not refused: a volume of 1.5 is stored as 1.0, and
        // reading it back gives 1.0.
        case Attribute::Volume: c.volume = std::clamp(value, 0.0f, 1.0f); break;
        case Attribute::Pan: c.pan = std::clamp(value, -1.0f, 1.0f); break;
        default: return fail(Error::Illegal);
        }
        state.applyGains(c);
        return succeed();
    });
}

bool AudioDevice::ChannelGetAttribute(Handle handle, Attribute attribute, float* value) {
    return onChannel(handle, false, [&](DeviceState& state, Channel& c) {
        if (value == nullptr) {
            return fail(Error::Illegal);
        }
        switch (attribute) {
        case Attribute::Volume: *value = c.volume; break;
        case Attribute::Pan: *value = c.pan; break;
        default: return fail(Error::Illegal);
        }
        return succeed();
    });
}

bool AudioDevice::ChannelSet3DPosition(Handle handle, const Vector* position, const Vector* orientation,
                                       const Vector* velocity) {
    return onChannel(handle, false, [&](DeviceState& state, Channel& c) {
        if (!c.is3D) {
            return fail(Error::Illegal);
        }
        // Only stored; the voice takes the new values at the next Apply3D. Null keeps what was set
        // before.
        if (position != nullptr) c.position = *position;
        if (orientation != nullptr) c.orientation = *orientation;
        if (velocity != nullptr) c.velocity = *velocity;
        return succeed();
    });
}

uint64_t AudioDevice::ChannelGetLength(Handle handle) {
    return onChannel(handle, Invalid64, [&](DeviceState& state, Channel& c) {
        switch (c.kind) {
        // Lengths are in bytes of float output: one second of stereo at 44100 Hz is 352800. For a
        // memory stream the figure may change once its end has been decoded.
        case Kind::Sample: succeed(); return c.lengthFrames * c.bytesPerFrame();
        case Kind::Memory: succeed(); return c.decoder->LengthFrames() * c.bytesPerFrame();
        case Kind::Push: break;
        }
        return fail(Error::Illegal, Invalid64);
    });
}

uint64_t AudioDevice::ChannelGetPosition(Handle handle) {
    return onChannel(handle, Invalid64, [&](DeviceState& state, Channel& c) {
        succeed();
        return state.frames(c) * c.bytesPerFrame();
    });
}

bool AudioDevice::ChannelSetPosition(Handle handle, uint64_t bytes) {
    return onChannel(handle, false, [&](DeviceState& state, Channel& c) {
        // Rounds down to a whole frame: byte 20 of a stereo channel is frame 2.
        uint64_t frame = bytes / c.bytesPerFrame();
        if (c.kind == Kind::Push) {
            return fail(Error::Illegal);
        }
        uint64_t length = c.kind == Kind::Sample ? c.lengthFrames : c.decoder->LengthFrames();
        // A memory stream of unknown length reports 0, so while it is not at its end any frame is
        // let through and the seek decides.
        if (frame > length && (c.kind == Kind::Sample || c.decoder->AtEnd() || length > 0)) {
            return fail(Error::Position);
        }
        if (c.kind == Kind::Memory) {
            state.flush(c);
            if (!c.decoder->Seek(frame)) {
                return fail(Error::Position);
            }
            c.baseFrame = frame;
            // The held frame is set too, because a stopped stream reports it as its position and
            // starts from it.
            c.heldFrame = frame;
            if (c.run == Run::Playing) {
                state.service(c);
            } else {
                // Fills the queue without starting the source, so a paused or stopped stream has
                // the new data ready.
                state.fill(c);
            }
            return succeed();
        }
        ALint alState = c.voice.State();
        bool live = (c.run == Run::Playing && alState == AL_PLAYING) || c.run == Run::Paused;
        if (!live) {
            // Stopped, or played to the end: the position waits for the next start.
            c.heldFrame = frame;
            c.run = Run::Stopped;
            return succeed();
        }
        // Moving a playing sample to its end stops the source but leaves run alone, so it looks
        // just like one that has played out, and ended() reports it.
        if (frame >= c.lengthFrames) {
            c.voice.Stop();
            return succeed();
        }
        // The pair of sources moves together: paused, set, resumed within one mixer pass.
        if (c.run == Run::Playing) {
            c.voice.Pause();
            c.voice.Offset(static_cast<ALint>(frame));
            c.voice.Play();
        } else {
            c.voice.Offset(static_cast<ALint>(frame));
        }
        return succeed();
    });
}

double AudioDevice::ChannelBytes2Seconds(Handle handle, uint64_t bytes) {
    return onChannel(handle, -1.0, [&](DeviceState& state, Channel& c) {
        succeed();
        return static_cast<double>(bytes) / (static_cast<double>(c.bytesPerFrame()) * c.frequency);
    });
}

uint64_t AudioDevice::ChannelSeconds2Bytes(Handle handle, double seconds) {
    return onChannel(handle, Invalid64, [&](DeviceState& state, Channel& c) {
        if (seconds < 0.0) {
            return fail(Error::Illegal, Invalid64);
        }
        succeed();
        // Truncated to whole frames before the multiplication, so the result is always a frame
        // boundary: half a second of stereo at 44100 Hz is 22050 frames, or 176400 bytes.
        return static_cast<uint64_t>(seconds * c.frequency) * c.bytesPerFrame();
    });
}

// Gives the result of this thread's latest call that recorded one. Successful calls reset it to
// Ok, so it has to be read straight after a failure.
Error AudioDevice::LastError() { return lastError; }

const char* AudioDevice::ErrorText(Error error) {
    switch (error) {
    case Error::Ok: return "no error";
    case Error::NotInitialised: return "the audio device is not open";
    case Error::Already: return "the audio device is already open";
    case Error::Device: return "the audio output device cannot be opened";
    case Error::Handle: return "no such sample, channel or stream";
    case Error::Format: return "not a decodable audio file";
    case Error::NoChannel: return "no free channel";
    case Error::NotPlaying: return "the channel is not playing";
    case Error::Memory: return "the audio output refused the decoded data";
    case Error::Position: return "the position is beyond the end";
    case Error::Illegal: return "an argument the channel does not take";
    }
    return "unknown error";
}

}  // namespace Talvek::Platform
