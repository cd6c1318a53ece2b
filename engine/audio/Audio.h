// The base of the engine's playable audio: `Sound` (short effects played from a shared
// sample, any number of copies at once) and `Music` (tracks played from a shared stream).
// Only AudioManager creates them; it loads each path once and hands out copies that share the
// loaded sample or stream, and it owns every object until AudioManager::UnloadAll.
// Objects have no locks: the update thread's systems and the manager on the main thread use
// them, and the audio layer underneath is safe to call from both.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/math/Vector3.h"

namespace Talvek {

class AudioManager;

class Audio {
public:
    enum State : uint32_t { Playing = 0, Paused = 1, Stopped = 2 };

    // Sets the object's volume 0..1; what the listener hears is master × category × volume.
    virtual void Volume(float volume);
    // Sets the balance, -1 left to +1 right.
    virtual void Pan(float pan);
    // Whether the object is playing; one whose channel has ended becomes stopped here.
    virtual bool IsPlaying();
    // The source's 3D position, orientation and velocity; heard only on 3D objects.
    virtual void Position(const Vector3& position);
    virtual void Orientation(const Vector3& orientation);
    virtual void Velocity(const Vector3& velocity);
    virtual ~Audio() = default;

    float Volume() const { return volume_; }
    float Pan() const { return pan_; }
    bool IsPaused() const { return state_ == Paused; }
    bool IsStopped() const { return state_ == Stopped; }
    const Vector3& Position() const { return position_; }
    const Vector3& Orientation() const { return orientation_; }
    const Vector3& Velocity() const { return velocity_; }
    bool Is3D() const { return is3D_; }

protected:
    friend class AudioManager;

    Audio() = default;
    Audio(const Audio&) = default;
    Audio& operator=(const Audio&) = default;

    // Creates the sample or stream from a file's bytes; false (handle 0) when they are not audio.
    virtual bool load_(const char* data, unsigned size) = 0;
    // Reads the file whole through the data search path and loads it; a missing or bad file
    // is logged with its path and leaves the handle 0, so every later operation is silent.
    virtual bool load_(const std::string& path);
    // Frees the sample or stream (ending its channels) and the memory it holds.
    virtual void unload_() = 0;

public:
    // Starts playback; afterwards the object is playing.
    virtual void Play() = 0;
    // Stops a playing or paused object; nothing on a stopped one.
    virtual void Stop() = 0;
    // Pauses a playing object; nothing otherwise.
    virtual void Pause() = 0;

protected:
    // The bodies both kinds share, on the channel or stream they play.
    void stopOn_(uint32_t handle);
    void pauseOn_(uint32_t handle);
    bool isPlayingOn_(uint32_t handle);
    void panOn_(uint32_t handle, float pan);
    void placeOn_(uint32_t handle);

    static uint64_t lengthOf_(uint32_t handle);
    static double lengthSecondsOf_(uint32_t handle);
    static void setPositionFraction_(uint32_t handle, double fraction);
    static double positionFraction_(uint32_t handle);
    static void setPositionByte_(uint32_t handle, uint64_t byte);
    static uint64_t positionByte_(uint32_t handle);
    static void setPositionSecond_(uint32_t handle, double seconds);
    static double positionSecond_(uint32_t handle);

    float volume_ = 1.0f;
    float pan_ = 0.0f;
    bool is3D_ = false;
    uint32_t state_ = Stopped;
    Vector3 position_;
    Vector3 orientation_;
    Vector3 velocity_;
};

}  // namespace Talvek
