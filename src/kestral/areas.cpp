/*
 * Defines both constant areas; their values are the header's member initializers.
 */
#include "kestral/areas.h"

namespace kestral {

const FirstArea Area1;
const SecondArea Area2;

}  // namespace kestral
