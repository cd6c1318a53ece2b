#include "engine/graphics/ui/BitmapFont.h"

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"
#include "engine/graphics/ui/BitmapText.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/VertexFormat.h"

namespace Talvek {

BitmapFont::BitmapFont(GraphicsSystem* graphics, MaterialCache* materials)
    : graphics_(graphics), materials_(materials) {}

// A font dropped without Deinit still gives its vertex format back.
BitmapFont::~BitmapFont() {
    if (vertexFormat_ != nullptr) {
        graphics_->DestroyVertexFormat(vertexFormat_);
    }
}

bool BitmapFont::InitFile(const DataLocation& location) { return file_.Load(location); }

bool BitmapFont::Init(const DataLocation& location) { return InitFile(location) && InitGPUThreaded(); }

bool BitmapFont::InitImmediate(const DataLocation& location) { return InitFile(location) && InitGPUImmediate(); }

bool BitmapFont::InitGPUImmediate() {
    initGPU_(true);
    return true;
}

bool BitmapFont::InitGPUThreaded() {
    initGPU_(false);
    return true;
}

// Without a graphics system or a material cache (tools, layout tests) that part is skipped.
void BitmapFont::initGPU_(bool immediate) {
    if (graphics_ != nullptr && vertexFormat_ == nullptr) {
        graphics_->CreateVertexFormat(vertexFormat_);
        PositionUVColorVertex::Format(vertexFormat_);
    }
    if (materials_ == nullptr) {
        return;
    }
    pageMaterials_.clear();
    for (unsigned p = 0; p < PageCount(); ++p) {
        const std::string path = PageName(p);
        pageMaterials_.push_back(immediate ? materials_->LoadImmediate(path) : materials_->Load(path));
    }
}

void BitmapFont::Deinit() {
    if (vertexFormat_ != nullptr) {
        graphics_->DestroyVertexFormat(vertexFormat_);
    }
    pageMaterials_.clear();
    file_.Free();
}

void BitmapFont::CreateBitmapText(BitmapText*& text) { text = new BitmapText(this); }

void BitmapFont::DestroyBitmapText(BitmapText*& text) {
    delete text;
    text = nullptr;
}

}  // namespace Talvek
