/*
 * Stores the root pointer and start time; other fields keep their in-class defaults.
 */
#include "framework/GeneralVariables.hpp"

namespace VelmoFramework {

GeneralVariables::GeneralVariables(GameMgr* root, float currentGameTime)
    : gameMgr(root), markTimeEnterGame(currentGameTime) {}

}  // namespace VelmoFramework
