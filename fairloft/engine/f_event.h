#pragma once

// Events of the engine, as the message loop hands them to the window tree.
enum f_event
{
    f_event_move = 0,
    f_event_button_down = 1,
    f_event_button_up = 2,
    f_event_leave = 3,
    f_event_tick = 4,
    f_event_key_down = 5,
    f_event_key_up = 6,
    f_event_char = 7,
    f_event_command = 8,
    f_event_notify = 9,
    f_event_quit_requested = 12,
    f_event_quitting = 13,
    f_event_focus_offered = 15,
    f_event_focus_lost = 16,
};

// Key codes carried by key events.
enum f_key
{
    f_key_up = 0,
    f_key_down = 1,
    f_key_left = 2,
    f_key_right = 3,
    f_key_return = 4,
    f_key_delete = 5,
    f_key_backspace = 6,
    f_key_escape = 7,
};
