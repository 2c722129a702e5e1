/*
 * Stamps the three start-up marks without touching the advert marks, and on Reset puts all five
 * shared values back to their initial state.
 */
#include "framework/TimeMgr.hpp"

namespace VelmoFramework {

void TimeMgr::MarkStartUp(float gameTime, float realTime) {
  markTimeEnterGame = gameTime;
  markUnscaledTimeEnterGame = realTime;
  markUnscaledTimePlayGameMap = realTime;
}

void TimeMgr::Reset() {
  markTimeEnterGame = 0.0f;
  markUnscaledTimeEnterGame = 0.0f;
  markUnscaledTimePlayGameMap = 0.0f;
  lastTimeShowInter = kNever;
  lastTimeShowReward = kNever;
}

}  // namespace VelmoFramework
