// The single owner of the sound output: opens and closes the audio device, holds the 3D
// listener and factors, turns the master, music and sound volumes into the device's global
// volumes, mutes and unmutes, pumps the device once per frame, and is the only factory of
// Sound and Music. Each path is loaded once per kind; every request gets a new copy sharing
// that data, and the manager owns all of them until UnloadAll.
//
// Threads: Startup, Update, UnloadAll and Shutdown on the main thread (Update inside the frame
// handshake); Mute and Unmute on the main thread's message loop; volume, listener and factor
// setters and loads from the update thread. The device is safe to call from both; the
// containers change only in the loads and UnloadAll, which never overlap.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/audio/Music.h"
#include "engine/audio/Sound.h"
#include "engine/foundation/templates/Singleton.h"
#include "engine/foundation/math/Vector3.h"

namespace Talvek {

class AudioManager : public Singleton<AudioManager> {
public:
    virtual ~AudioManager();
    AudioManager(const AudioManager&) = default;
    AudioManager& operator=(const AudioManager&) = default;

    // Opens the default output at 44,100 Hz with 3D processing; `handle` points at the
    // window's WindowHandle or is null. Then applies the stored listener. False (logged)
    // when no output device can be opened.
    [[nodiscard]] bool Startup(void* const& handle);
    // Closes the device.
    void Shutdown();
    // Refills the device's streams; the period is the frame time in whole milliseconds. On
    // the game-time output, also plays the frame's time of sound.
    void Update(float frameTime);
    // For tests that drive the game's clock: from the next Startup on, the output plays only
    // as far as Update's frame times reach (a loopback device, nothing heard), so sounds last
    // game time rather than wall time however slowly the frames run.
    void GameTimeOutput(bool on) { gameTimeOutput_ = on; }

    // Stores the listener and applies it at once.
    void Position(const Vector3& position, const Vector3& velocity, const Vector3& front, const Vector3& top);
    const Vector3& Position() const { return position_; }
    const Vector3& Velocity() const { return velocity_; }
    const Vector3& Front() const { return front_; }
    const Vector3& Top() const { return top_; }

    // Stores the 3D factors (metres per unit, roll-off, Doppler) and applies them at once.
    void SetFactors(float distance, float roll, float doppler);
    float DistanceFactor() const { return distanceFactor_; }
    float RollFactor() const { return rollFactor_; }
    float DopplerFactor() const { return dopplerFactor_; }

    // Volumes 0..1; each setter applies the global volumes that depend on it, muted or not.
    void MasterVolume(float volume);
    float MasterVolume() const { return masterVolume_; }
    void MusicVolume(float volume);
    float MusicVolume() const { return musicVolume_; }
    void SoundVolume(float volume);
    float SoundVolume() const { return soundVolume_; }

    // Silences all output; the stored volumes are kept.
    void Mute();
    // Applies the global volumes from the stored volumes again.
    void Unmute();

    // A new Sound for the path. The first request of a path loads it (its is3D and
    // maxPlaybacks decide for all later copies); a file that cannot be loaded gives a silent
    // sound, and the path stays cached as such.
    Sound* LoadSound(const std::string& path, bool is3D, unsigned maxPlaybacks);
    // A new Music for the path, sharing the path's one stream; a bad file gives silent music.
    Music* LoadMusic(const std::string& path, bool is3D);

    // Stops every object handed out, then every cached one.
    void StopAll();
    // Deletes every object handed out and every cached one (freeing their samples and
    // streams). Every pointer LoadSound and LoadMusic returned is invalid afterwards.
    void UnloadAll();

private:
    friend class Singleton<AudioManager>;

    AudioManager();

    // Applies one global volume: the two volumes multiplied in single precision, then
    // scaled to 0..10,000 and truncated.
    static void applyGlobal_(int option, float volume, float category);
    // Visits every cached object in ascending path order (a sound before music of one path).
    template <class Visit>
    void forEachCached_(Visit visit);

    // Sounds and music of one path are kept apart, so neither kind is ever handed out as a
    // copy of the other.
    std::map<std::string, Sound*> soundCache_;
    std::map<std::string, Music*> musicCache_;
    std::vector<Audio*> issued_;
    Vector3 position_;
    Vector3 velocity_;
    Vector3 top_ = Vector3::UnitY;
    Vector3 front_ = Vector3::UnitZ;
    float distanceFactor_ = 1.0f;
    float rollFactor_ = 1.0f;
    float dopplerFactor_ = 1.0f;
    float musicVolume_ = 1.0f;
    float soundVolume_ = 1.0f;
    float masterVolume_ = 1.0f;
    bool gameTimeOutput_ = false;
    bool loopbackOpen_ = false;
    double pendingFrames_ = 0.0;       // output frames owed to the game time played so far
    std::vector<float> mixScratch_;   // one render of the game-time output
};

}  // namespace Talvek
