/*
 * Runs one screen without a display and records what it asks for, so that tests can drive it by
 * touch and check the outcome. SetUp installs a recording host, and the runtime is made later,
 * when a test starts its screen, so that replacement pictures can be written first. From then on,
 * listeners append sound calls and scene replacements to two lists, which the counting and
 * checking methods read. The finders walk the running screen's node tree, and the touch helpers
 * turn the boxes of the nodes found into design-space points. The first part writes small PNG
 * files by hand, which gives tests pictures of any size.
 */
#include "activity_harness.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>

#include "engine/log.h"
#include "host/host_bridge.h"

namespace dalewick::testing {

namespace {

// The CRC-32 that PNG chunks carry, worked out bit by bit. The subtraction turns the low bit into
// a mask of all ones or all zeros, so the polynomial is applied only when a 1 is shifted out: c =
// 1 becomes 0xEDB88320, c = 2 becomes 1.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// PNG stores its integers with the highest byte first, whatever the machine's own order: 300 is
// written as 00 00 01 2C.
void putBig(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// The length counts the body alone, while the checksum covers the type and the body, so the two
// are joined before it is taken. The type must have at least four characters.
void putChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& body) {
    putBig(out, std::uint32_t(body.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putBig(out, crc32(typed.data(), typed.size()));
}

// Depth-first, in the order the children are drawn.
void visit(const engine::Node* node, const std::function<void(const engine::Node*)>& fn) {
    // A parent comes before its children, which fixes what "nth" and "first" mean in the finders
    // below. The node must not be null.
    fn(node);
    for (const auto& child : node->children()) visit(child.get(), fn);
}

}  // namespace

void writePicture(const std::filesystem::path& folder, std::string_view name, int width,
                  int height) {
    // The name may contain folders, which are created here, because opening the stream would not
    // create them.
    const std::filesystem::path file = folder / std::filesystem::path(std::string(name));
    std::filesystem::create_directories(file.parent_path());
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    putBig(header, std::uint32_t(width));
    putBig(header, std::uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    putChunk(png, "IHDR", header);
    // Transparent pixels: each row a filter byte and width RGBA zeros. A size is only taken
    // from a picture whose data decodes, so the data must be whole.
    const std::vector<std::uint8_t> rows(std::size_t(height) * (std::size_t(width) * 4 + 1), 0);
    // packedSize starts as the worst-case size so the buffer is large enough, and compress then
    // overwrites it with the size really used. The resize below drops the unused tail, which would
    // otherwise end up in the chunk.
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, rows.data(), uLong(rows.size())) != Z_OK) {
        ADD_FAILURE() << "cannot compress the picture " << name;
        return;
    }
    packed.resize(packedSize);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// The casts rely on kind() naming the node's real class. Kinds without a file of their own give
// "?", so they fail a layout row that expects a picture.
std::string layoutFile(const engine::Node* node) {
    switch (node->kind()) {
        case engine::NodeKind::Sprite:
            return std::string(static_cast<const engine::Sprite*>(node)->textureFile());
        case engine::NodeKind::Particles:
            return static_cast<const engine::ParticleSystem*>(node)->file();
        case engine::NodeKind::Menu:
            return "menu";
        default:
            return "?";
    }
}

void ActivityHarness::expectLayout(const engine::Node* parent, const std::vector<LayoutRow>& rows) {
    std::vector<const engine::Node*> nodes;
    for (const auto& c : parent->children()) nodes.push_back(c.get());
    // Drawing order can differ from creation order, so a sorted copy of the pointers is compared
    // and the parent's own list stays as it is.
    std::sort(nodes.begin(), nodes.end(), [](auto* a, auto* b) { return a->id() < b->id(); });
    // Ends the check on a mismatch, which keeps the loop below from indexing past the shorter
    // list.
    ASSERT_EQ(nodes.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + " " + rows[i].file);
        const engine::Node* n = nodes[i];
        EXPECT_EQ(layoutFile(n), rows[i].file);
        EXPECT_FLOAT_EQ(n->position().x, rows[i].position.x);
        EXPECT_FLOAT_EQ(n->position().y, rows[i].position.y);
        EXPECT_EQ(n->localZOrder(), rows[i].z);
        EXPECT_EQ(n->anchorPoint(), rows[i].anchor);
        EXPECT_EQ(n->isFlippedX(), rows[i].flipped);
        EXPECT_EQ(n->isVisible(), rows[i].visible);
        // Both axes are held against the row's single scale, so a node stretched along one axis
        // fails.
        EXPECT_FLOAT_EQ(n->scaleX(), rows[i].scale);
        EXPECT_FLOAT_EQ(n->scaleY(), rows[i].scale);
    }
}

void ActivityHarness::expectLeftForMap() const {
    ASSERT_EQ(replacements_.size(), 1u);
    EXPECT_EQ(replacements_[0].toClass, "SelectionScene");
    EXPECT_EQ(replacements_[0].kind, engine::TransitionKind::ProgressVertical);
    EXPECT_FLOAT_EQ(replacements_[0].duration, 0.5f);
}

void ActivityHarness::SetUp() {
    engine::setLogToStderr(false);
    // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
    auto recording = std::make_unique<host::RecordingHost>();
    host_ = recording.get();
    host::setBackend(std::move(recording));
}

void ActivityHarness::TearDown() {
    // The runtime goes first, while the backend and the override folder it was given are still in
    // place.
    runtime_.reset();
    host::setBackend(nullptr);
    if (!overrides_.empty()) std::filesystem::remove_all(overrides_);
}

void ActivityHarness::overridePicture(std::string_view name, int width, int height) {
    // The first override of a test picks a folder named after the suite and the test, and empties
    // it of anything an earlier run left. Later overrides add to the same folder.
    if (overrides_.empty()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised names hold '/', which must not make sub-folders.
        std::string leaf = "dalewick-activities-" + std::string(info->test_suite_name()) + "-" +
                           std::string(info->name());
        std::replace(leaf.begin(), leaf.end(), '/', '_');
        overrides_ = std::filesystem::temp_directory_path() / leaf;
        std::filesystem::remove_all(overrides_);
    }
    writePicture(overrides_, name, width, height);
}

void ActivityHarness::makeRuntime() {
    engine::HeadlessOptions options;
    // The override folder is listed ahead of the pack so that its pictures are the ones found. The
    // options are read when the runtime is made, so a folder first created after this point would
    // not be listed.
    if (!overrides_.empty()) options.assetFolders.push_back(overrides_.string());
    options.assetFolders.push_back(DALEWICK_PACK_DIR);
    runtime_ = std::make_unique<engine::HeadlessRuntime>(options);
    // Connected before start() builds the scene, so sounds played while the screen is being set up
    // are recorded too.
    runtime_->director().audio().events.connect([this](const engine::SoundEvent& e) {
        sounds_.push_back({e.op, std::string(e.file), e.loop, e.id});
    });
    runtime_->director().replaceRequested.connect(
        [this](const engine::Scene& scene, engine::TransitionKind kind, float duration) {
            // The target is known by the class name of the new scene's first child, and stays
            // empty for a scene without children.
            std::string to;
            if (!scene.children().empty()) to = scene.children().front()->className();
            replacements_.push_back({to, kind, duration});
        });
}

// Needs a runtime, so it is valid only after start(). The finders pass its result straight to the
// tree walk and so need a running scene with a child.
engine::Node* ActivityHarness::layer() const {
    engine::Scene* scene = runtime_->director().runningScene();
    if (scene == nullptr || scene->children().empty()) return nullptr;
    return scene->children().front().get();
}

engine::Sprite* ActivityHarness::sprite(std::string_view file, int nth) const {
    engine::Sprite* found = nullptr;
    visit(layer(), [&](const engine::Node* n) {
        // Once a match is found the walk still runs to its end, but the remaining nodes are
        // skipped. The count drops only on sprites showing the file, because && stops earlier for
        // the others: with nth = 1 the first match lowers it to 0 and the second is returned.
        if (found != nullptr || n->kind() != engine::NodeKind::Sprite) return;
        auto* s = const_cast<engine::Sprite*>(static_cast<const engine::Sprite*>(n));
        if (s->textureFile() == file && nth-- == 0) found = s;
    });
    return found;
}

// Requiring a null texture keeps out picture sprites that happen to have the same size. If several
// zones share a size, the first in tree order is returned.
engine::Sprite* ActivityHarness::zone(float width, float height) const {
    engine::Sprite* found = nullptr;
    visit(layer(), [&](const engine::Node* n) {
        if (found != nullptr || n->kind() != engine::NodeKind::Sprite) return;
        auto* s = const_cast<engine::Sprite*>(static_cast<const engine::Sprite*>(n));
        if (s->texture() == nullptr && s->textureRect().size() == engine::Size{width, height})
            found = s;
    });
    return found;
}

engine::MenuItemImage* ActivityHarness::button(std::string_view file) const {
    engine::MenuItemImage* found = nullptr;
    visit(layer(), [&](const engine::Node* n) {
        if (found != nullptr || n->kind() != engine::NodeKind::Button) return;
        auto* b = const_cast<engine::MenuItemImage*>(static_cast<const engine::MenuItemImage*>(n));
        if (b->normalTexture() != nullptr && b->normalTexture()->name() == file) found = b;
    });
    return found;
}

// Collects every match, whether or not the system is still emitting.
std::vector<engine::ParticleSystem*> ActivityHarness::particles(std::string_view file) const {
    std::vector<engine::ParticleSystem*> found;
    visit(layer(), [&](const engine::Node* n) {
        if (n->kind() != engine::NodeKind::Particles) return;
        auto* p =
            const_cast<engine::ParticleSystem*>(static_cast<const engine::ParticleSystem*>(n));
        if (p->file() == file) found.push_back(p);
    });
    return found;
}

engine::Vec2 ActivityHarness::centre(const engine::Node* node) {
    const engine::Rect box = node->worldBoundingBox();
    return {box.midX(), box.midY()};
}

bool ActivityHarness::overlaps(const engine::Node* a, const engine::Node* b) {
    return a->worldBoundingBox().intersectsRect(b->worldBoundingBox());
}

// Tries the target's centre first, then above, below, left and right, and returns the first place
// clear of avoid. With avoid null, that is normally the centre. The trial box is centred on the
// point, so the result suits a tool whose position is the centre of its box.
engine::Vec2 ActivityHarness::pointTouching(const engine::Node* tool, const engine::Node* target,
                                            const engine::Node* avoid) {
    const engine::Rect t = target->worldBoundingBox();
    const float w = tool->worldBoundingBox().width;
    const float h = tool->worldBoundingBox().height;
    // The side places overlap the target by one unit. For a target whose top is at 140 and a tool
    // 20 high, the centre goes to 140 + 10 - 1 = 149, so the tool's lower edge is at 139.
    const std::array<engine::Vec2, 5> candidates{{
        {t.midX(), t.midY()},
        {t.midX(), t.maxY() + h / 2 - 1},
        {t.midX(), t.minY() - h / 2 + 1},
        {t.minX() - w / 2 + 1, t.midY()},
        {t.maxX() + w / 2 - 1, t.midY()},
    }};
    for (engine::Vec2 c : candidates) {
        const engine::Rect box{c.x - w / 2, c.y - h / 2, w, h};
        if (!box.intersectsRect(t)) continue;
        if (avoid != nullptr && box.intersectsRect(avoid->worldBoundingBox())) continue;
        return c;
    }
    // Marks the test as failed without stopping it, so a point still has to be returned.
    ADD_FAILURE() << "no place where the tool touches the target alone";
    return {t.midX(), t.midY()};
}

void ActivityHarness::press(const engine::Node* b) {
    // Leaves only this method on null: the test is marked as failed, but its next statements still
    // run.
    ASSERT_NE(b, nullptr);
    runtime_->tap(centre(b));
}

void ActivityHarness::glide(engine::Vec2 from, engine::Vec2 to, float step) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    // A distance of 10 with step 4 gives ceil(2.5) = 3 moves of about 3.33 each. At least one move
    // is sent even when both points are the same. The step must be above zero, and beginning and
    // ending the touch is left to the caller.
    const int n = std::max(1, int(std::ceil(std::sqrt(dx * dx + dy * dy) / step)));
    for (int i = 1; i <= n; ++i) {
        const float f = float(i) / float(n);
        // The last move uses the end point itself, so rounding in the fraction cannot leave the
        // tool slightly short.
        move(i == n ? to : engine::Vec2{from.x + dx * f, from.y + dy * f});
    }
}

void ActivityHarness::scrub(engine::Vec2 p, int n) {
    // Around x = 100 the moves go to 100.5, 99.5, 100.5 and so on, so each one differs from the
    // one before while staying near p.
    for (int i = 0; i < n; ++i) move({p.x + (i % 2 == 0 ? 0.5f : -0.5f), p.y});
}

// Counts requests to play, not sounds still running, and clearSounds() starts the count again.
int ActivityHarness::plays(std::string_view file) const {
    return int(std::count_if(sounds_.begin(), sounds_.end(), [file](const SoundCall& s) {
        return s.op == engine::SoundEvent::Op::Play && s.file == file;
    }));
}

int ActivityHarness::stopAlls() const {
    return int(std::count_if(sounds_.begin(), sounds_.end(), [](const SoundCall& s) {
        return s.op == engine::SoundEvent::Op::StopAll;
    }));
}

// Asks the audio facility for its present state instead of the recorded calls, so clearSounds()
// does not affect the answer.
std::vector<std::string> ActivityHarness::looping() const {
    std::vector<std::string> files;
    for (const auto& p : runtime_->audio().loopingEffects()) files.push_back(p.file);
    return files;
}

}  // namespace dalewick::testing
