// The scene walk of drawing, shared by every renderer: what a frame draws, in the order it is
// drawn.
#pragma once

#include <vector>

#include "engine/math.h"

namespace engine {

class Node;

// One node to draw, with the transform of its content space into design space.
struct DrawItem {
    const Node* node = nullptr;
    Affine world;
};

// Replaces out with the nodes of the tree under scene in drawing order; invisible nodes and
// everything under them are left out.
void collectDrawList(const Node& scene, std::vector<DrawItem>& out);

}  // namespace engine
