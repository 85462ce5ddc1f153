/*
 * Registers no routes: each function here takes the router and leaves it unchanged.
 */
#include "emulator/api.h"
namespace ko::emulator {
void AddClusterRoutes(Router&) {}
void AddDatabaseUserRoutes(Router&) {}
void AddNetworkRoutes(Router&) {}
void AddEncryptionRoutes(Router&) {}
void AddBackupRoutes(Router&) {}
void AddApiKeyRoutes(Router&) {}
}  // namespace ko::emulator
