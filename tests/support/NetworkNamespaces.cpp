/*
 * Builds two linked network namespaces by running ip commands, and wraps other commands so that
 * they run inside one of them. The constructor stops at the first failing step and leaves its
 * message in error, so a test must look at Error before using Run.
 */
#include "support/NetworkNamespaces.h"

#include <unistd.h>

#include "support/DdsLoopback.h"
#include "support/Process.h"

NetworkNamespaces::NetworkNamespaces(int mtu, const std::string& socketBuffers) : socketBuffers(socketBuffers) {
    // Linux allows 15 characters in an interface name. Six digits at most keep it to nine: process
    // 1234567 gives kv234567a.
    const std::string stem = std::to_string(getpid() % 1000000);
    for (int side = 0; side < 2; ++side) {
        names[side] = "korvane" + stem + (side == 0 ? "a" : "b");
        interfaces[side] = "kv" + stem + (side == 0 ? "a" : "b");
    }
    if (geteuid() != 0) {
        error = "network namespaces need root (ip netns add)";
        return;
    }
    // The namespaces come first because the link is created with its ends already inside them.
    // Each && skips the remaining steps after a failure.
    bool made = Ip({"netns", "add", names[0]}) && Ip({"netns", "add", names[1]}) &&
                Ip({"link", "add", interfaces[0], "netns", names[0], "type", "veth", "peer", "name", interfaces[1],
                    "netns", names[1]});
    for (int side = 0; side < 2 && made; ++side) {
        made = Ip({"-n", names[side], "addr", "add", Address(side) + "/24", "dev", interfaces[side]}) &&
               Ip({"-n", names[side], "link", "set", interfaces[side], "mtu", std::to_string(mtu), "up"}) &&
               Ip({"-n", names[side], "link", "set", "lo", "up"}) &&
               Ip({"netns", "exec", names[side], "sysctl", "-q", "-w", "net.ipv4.ipfrag_max_dist=0",
                   "net.ipv4.ipfrag_high_thresh=67108864"});
    }
}

NetworkNamespaces::~NetworkNamespaces() {
    // Removing a namespace removes its end of the pair, and with it the other end.
    for (const std::string& name : names) RunProcess({"/usr/bin/env", "ip", "netns", "del", name});
}

bool NetworkNamespaces::Ip(const std::vector<std::string>& args) {
    std::vector<std::string> command = {"/usr/bin/env", "ip"};
    command.insert(command.end(), args.begin(), args.end());
    const ProcessResult result = RunProcess(command);
    // Only the first failure is kept, with the full command line in front of what ip printed.
    if (result.exitCode != 0 && error.empty()) {
        std::string line;
        for (const std::string& word : command) line += (line.empty() ? "" : " ") + word;
        error = line + ": " + result.err;
    }
    return result.exitCode == 0;
}

std::string NetworkNamespaces::DdsConfig(int side) const {
    // The peer is the other side: 1 - side turns 0 into 1 and 1 into 0.
    return CycloneDdsConfig(interfaces[side], Address(1 - side), socketBuffers);
}

std::vector<std::string> NetworkNamespaces::Run(int side, const std::vector<std::string>& args) const {
    // The inner env sets the variable for this command alone, so the two sides can run with
    // different configurations while the test's own environment stays unchanged.
    std::vector<std::string> command = {
        "/usr/bin/env", "ip", "netns", "exec", names[side], "env", "CYCLONEDDS_URI=" + DdsConfig(side)};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}
