#include "scenes/activities/market/market_scene.h"

namespace dalewick {

bool MarketScene::MarketPlayed = false;

}  // namespace dalewick
