// The interface through which the game library hears of the engine's start-up, shutdown
// and settings. The Game calls its listeners in the order they were added, on the main
// thread; it never deletes them (the game library owns its listener).
#pragma once

namespace Talvek {

class FileObjectSubNode;

class GameListener {
public:
    // The result of the subsystem start-up, in the order the subsystems start.
    enum SubsystemError {
        None = 0,
        WindowError = 1,
        GraphicsError = 2,
        AudioError = 3,
        InputError = 4,
        ThreadPoolError = 5,
        GameStateManagerError = 6,
    };

    virtual ~GameListener() = default;

    // Before the subsystems start.
    virtual void OnStartup() = 0;
    // Right after the subsystems started (None) or one of them failed.
    virtual void OnStartupResult(SubsystemError error) = 0;
    // After the game state was deinitialised, before the subsystems are freed.
    virtual void OnShutdown() = 0;
    // Reserved notifications; the engine never calls them.
    virtual void OnReserved0(void* argument) = 0;
    virtual void OnReserved1(void* argument) = 0;
    // The settings object read from "Settings.yml": the listener reads its own keys.
    virtual void OnLoadSettings(FileObjectSubNode& settings) = 0;
    // The "Settings" object being written: the listener adds its own keys.
    virtual void OnSaveSettings(FileObjectSubNode& settings) = 0;
};

}  // namespace Talvek
