#pragma once
// Carried by every copy a pool makes: how a returned object finds its pool.
#include <memory>

#include "engine/core/object.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

class PoolMember : public engine::Component {
 public:
  // Shared, so a copy can always be returned even after its template is gone. A cloned
  // PoolMember starts empty: a copy of a copy belongs to no pool until one adopts it.
  std::shared_ptr<SimplePool::Pool> myPool;
};

}  // namespace VelmoFramework
