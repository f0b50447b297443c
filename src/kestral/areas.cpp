#include "kestral/areas.h"

namespace kestral {

FirstArea Area1;
SecondArea Area2;

}  // namespace kestral
