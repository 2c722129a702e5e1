/*
 * Hands finished text to the engine's information log; the header's templates convert their value
 * and end here.
 */
#include "framework/Mylog.hpp"

#include "engine/core/log.hpp"

namespace VelmoFramework {

void Mylog::Log(std::string_view mess) { engine::log::info(mess); }

void Mylog::Log(std::string_view mess, const engine::GameObject* context) { engine::log::info(mess, context); }

}  // namespace VelmoFramework
