#pragma once
// What the framework's scene switch asks of the sandbox controller, which lives in a folder
// above: GameplayMgr implements it and stores itself as GameMgr::gameplayFlow.
namespace VelmoFramework {

class IGameplayFlow {
 public:
  // Enter play on arena `indexMap` (a MapName).
  virtual void EnterGame(int indexMap) = 0;
  // Leave play: the sandbox emptied.
  virtual void ResetGame() = 0;

 protected:
  ~IGameplayFlow() = default;
};

}  // namespace VelmoFramework
