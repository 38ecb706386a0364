#pragma once

// Runs a call on a thread of its own that is held to file permissions even
// when the tests run as root: the thread's effective capabilities lose the
// overrides of read, write and search permission (capabilities belong to
// each thread, so the rest of the process keeps them). A file of mode 000
// then cannot be opened there, as it cannot be by its owner.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>
#include <utility>

template <typename Call>
auto RunHeldToFilePermissions(Call call) -> decltype(call())
{
    decltype(call()) result{};
    std::thread thread([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, data) == 0) {
            data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            ::syscall(SYS_capset, &header, data);
        }
        result = call();
    });
    thread.join();
    return result;
}
