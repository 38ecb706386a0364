/*
 * Numbers the result codes, open modes and seek origins that the engine's readers of outside data
 * share; success is 0 and every failure code is 100 or above.
 */
#pragma once

// Results of the engine's readers of outside data.
enum f_resource_result
{
    f_resource_ok = 0,
    f_resource_wrong_state = 100,
    f_resource_wrong_mode = 101,
    f_resource_bad_argument = 102,
    f_resource_out_of_memory = 103,
    f_resource_not_found = 104,
    f_resource_read_failure = 106,
    f_resource_bad_format = 107,
};

enum f_resource_mode
{
    f_resource_mode_closed = 0,
    f_resource_mode_read = 1000,
};

enum f_resource_whence
{
    f_resource_from_start = 0,
    f_resource_from_current = 1,
    f_resource_from_end = 2,
};
