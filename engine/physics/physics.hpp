#pragma once
// Everything of the 3D physics module.
#include "engine/physics/collider.hpp"
#include "engine/physics/constant_force.hpp"
#include "engine/physics/contact.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_layers.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
