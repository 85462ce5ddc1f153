// Placeholder until the API families land: a client without service objects.
#include "client/korvaneombrix/korvaneombrix.h"

namespace korvaneombrix {

void AttachServices(Client&) {}

}  // namespace korvaneombrix
