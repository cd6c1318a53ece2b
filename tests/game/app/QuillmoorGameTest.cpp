/*
 * Checks two things the game's listener does: turning a startup error into text, and reading and
 * writing the two volume settings. The second test works on the shared QuillmoorGame instance,
 * parses its YAML from memory and saves into a bare node, so no settings file takes part.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "game/app/QuillmoorGame.h"

namespace {

TEST(QuillmoorGameTest, StartupErrorsNameThePartThatFailed) {
    struct Case {
        Talvek::GameListener::SubsystemError error;
        const char* text;
    };
    const Case cases[] = {
        {Talvek::GameListener::None, ""},
        {Talvek::GameListener::WindowError, "There was an error with the window system."},
        {Talvek::GameListener::GraphicsError, "There was an error with the graphics system."},
        {Talvek::GameListener::AudioError, "There was an error with the audio system."},
        {Talvek::GameListener::InputError, "There was an error with the input system."},
        {Talvek::GameListener::ThreadPoolError, "There was an error with the thread pool."},
        {Talvek::GameListener::GameStateManagerError, "There was an error with the game state manager."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuillmoorGame::StartupErrorText(c.error), c.text) << c.error;
    }
}

TEST(QuillmoorGameTest, VolumesMissingFromTheFileKeepTheirValueAndBothAreSaved) {
    QuillmoorGame& listener = QuillmoorGame::Instance();
    // The instance is shared, so both fields are set here instead of trusting what they held.
    // Starting both at 1 makes a load that touches only MusicVolume visible: it turns 0.25 while
    // the other stays 1.
    listener.musicVolume_ = 1.0f;
    listener.soundVolume_ = 1.0f;

    std::string text = "Settings:\n  MusicVolume: 0.25\n";
    Talvek::DataFileIOYAML reader;
    ASSERT_TRUE(reader.Read(Talvek::DataLocation(text.data(), static_cast<unsigned>(text.size()), "Settings.yml", false)));
    listener.OnLoadSettings(*reader.Root());
    EXPECT_FLOAT_EQ(listener.musicVolume_, 0.25f);
    EXPECT_FLOAT_EQ(listener.soundVolume_, 1.0f);

    Talvek::FileObjectSubNode saved;
    listener.OnSaveSettings(saved);
    ASSERT_NE(saved.Data("MusicVolume"), nullptr);
    ASSERT_NE(saved.Data("SoundVolume"), nullptr);
    // The saved values are compared as text, so 1.0f has to come out as "1" and not "1.0".
    EXPECT_EQ(saved.Data("MusicVolume")->AsString(), "0.25");
    EXPECT_EQ(saved.Data("SoundVolume")->AsString(), "1");
}

}  // namespace
