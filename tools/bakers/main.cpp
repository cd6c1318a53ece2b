// talvek-bake KIND SOURCE OUTPUT [DATA]: bakes one readable source into the engine's format.
// KIND is shader, material, model, character (a model of bones, parts and clips), animtree, texture, icon, sound or gesture (a gesture template, written as
// text); a texture's SOURCE is a YAML description, or
// any image file (PNG, BMP, TGA, JPEG) that is converted as it stands; an icon is a texture
// description written as a 32-bit BMP file (the window's icon); a sound is synthesised from its description
// into a WAV or Ogg Vorbis file, by the OUTPUT's extension; a video is made from its description
// into a Matroska file. A texture or icon whose source has a "Text" layer reads its fonts
// from DATA, the folder the fonts were baked into. Exit status 0 on success, 1 on a source error
// (the message names the file and the key), 2 on a wrong command line.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/bakers/AnimTreeBaker.h"
#include "tools/bakers/BakeSource.h"
#include "tools/bakers/CharacterBaker.h"
#include "tools/bakers/GestureTemplateBaker.h"
#include "tools/bakers/ImageWriter.h"
#include "tools/bakers/MaterialBaker.h"
#include "tools/bakers/ModelBaker.h"
#include "tools/bakers/ShaderBaker.h"
#include "tools/bakers/SoundBaker.h"
#include "tools/bakers/TextureBaker.h"
#include "tools/bakers/VideoBaker.h"

int main(int argc, char** argv) {
    using namespace Talvek::Bake;
    const std::string kind = argc > 1 ? argv[1] : "";
    if (argc != 4 && !(argc == 5 && (kind == "texture" || kind == "icon"))) {
        std::fprintf(stderr, "usage: talvek-bake shader|material|model|character|animtree|texture|icon|sound|gesture|video SOURCE OUTPUT\n"
                             "       talvek-bake texture|icon SOURCE OUTPUT DATA\n");
        return 2;
    }
    const std::string dataDir = argc == 5 ? argv[4] : "";
    BakeSource source;
    if (kind != "shader" && kind != "material" && kind != "model" && kind != "character" && kind != "animtree" && kind != "texture" &&
        kind != "icon" && kind != "sound" && kind != "gesture" && kind != "video") {
        std::fprintf(stderr, "talvek-bake: unknown kind \"%s\"\n", argv[1]);
        return 2;
    }
    ImageWriter image;
    const std::string path = argv[2];
    if (kind == "texture" && path.size() > 4 && path.compare(path.size() - 4, 4, ".yml") != 0) {
        std::vector<char> file;
        if (!BakeTextureImage(path, file)) {
            return 1;
        }
        image.AddCopy(file.data(), static_cast<uint32_t>(file.size()), 1);
        return image.Save(argv[3]) ? 0 : 1;
    }
    if (!source.Open(argv[2])) {
        return 1;
    }
    if (kind == "gesture") {
        std::string text;
        if (!BakeGestureTemplate(source, text)) {
            return 1;
        }
        std::ofstream output(argv[3], std::ios::binary);
        output << text;
        return output.good() ? 0 : 1;
    }
    if (kind == "sound" || kind == "video") {
        SynthesisedSound sound;
        std::vector<uint8_t> file;
        const bool baked = kind == "video" ? BakeVideo(source, file)
                                           : SynthesiseSound(source, sound) && EncodeSound(sound, argv[3], file);
        if (!baked) {
            return 1;
        }
        image.AddCopy(reinterpret_cast<const char*>(file.data()), static_cast<uint32_t>(file.size()), 1);
    } else if (kind == "texture" || kind == "icon") {
        std::vector<char> file;
        if (!(kind == "icon" ? BakeIcon(source, file, dataDir) : BakeTexture(source, file, dataDir))) {
            return 1;
        }
        image.AddCopy(file.data(), static_cast<uint32_t>(file.size()), 1);
    } else {
        const bool baked = kind == "shader"     ? BakeShaderProgram(source, image)
                           : kind == "material" ? BakeMaterial(source, image)
                           : kind == "animtree" ? BakeAnimTree(source, image)
                           : kind == "character" ? BakeCharacter(source, image)
                                                : BakeModel(source, image);
        if (!baked) {
            return 1;
        }
    }
    return image.Save(argv[3]) ? 0 : 1;
}
