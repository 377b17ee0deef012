#pragma once

#include <memory>

namespace qb {

// Host objects are reference-counted handles, as COM objects are: a caller keeps an object alive
// as long as it holds a Ref, and "releasing" an object is dropping the Ref.
template <class T>
using Ref = std::shared_ptr<T>;

}  // namespace qb
