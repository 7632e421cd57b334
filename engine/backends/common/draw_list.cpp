/*
 * Flattens a scene tree into a list of borrowed node pointers, good only while those nodes live.
 */
#include "draw_list.h"

#include "engine/node.h"

namespace engine {

void collectDrawList(const Node& scene, std::vector<DrawItem>& out) {
    out.clear();
    forEachInDrawOrder(scene, HiddenNodes::Skip, [&out](const Node& node, const Affine& world) {
        out.push_back({&node, world});
    });
}

}  // namespace engine
