#pragma once
// Every API family of the client.

#include "client/korvaneombrix/api_keys.h"
#include "client/korvaneombrix/cloud_provider_snapshot_restore_jobs.h"
#include "client/korvaneombrix/cloud_provider_snapshots.h"
#include "client/korvaneombrix/clusters.h"
#include "client/korvaneombrix/containers.h"
#include "client/korvaneombrix/database_users.h"
#include "client/korvaneombrix/encryptions_at_rest.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "client/korvaneombrix/peers.h"
#include "client/korvaneombrix/private_ip_mode.h"
#include "client/korvaneombrix/project_api_key.h"
#include "client/korvaneombrix/project_ip_whitelist.h"
#include "client/korvaneombrix/projects.h"
#include "client/korvaneombrix/whitelist_api_keys.h"
