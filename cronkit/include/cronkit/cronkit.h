// Everything a user of the cron engine needs.
#pragma once

#include "cronkit/civil.h"
#include "cronkit/clock.h"
#include "cronkit/clocks.h"
#include "cronkit/cron.h"
#include "cronkit/cron_data.h"
#include "cronkit/cron_schedule.h"
#include "cronkit/null_lock.h"
#include "cronkit/real_time.h"
#include "cronkit/task.h"
#include "cronkit/task_queue.h"
#include "cronkit/time.h"
#include "cronkit/zone_table.h"
