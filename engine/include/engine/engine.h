// Everything a game needs from the engine.
#pragma once

#include "engine/actions.h"
#include "engine/application.h"
#include "engine/assets.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/random.h"
#include "engine/signal.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/view.h"
