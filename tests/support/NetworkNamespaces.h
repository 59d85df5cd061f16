#pragma once
#include <string>
#include <vector>

// Two network namespaces joined by a veth pair, standing for two machines on one link of
// the given MTU: side 0 at 10.222.0.1, side 1 at 10.222.0.2 (/24), each with its loopback up. Made by
// the constructor (as root, through ip(8)) under names of this process's own and
// removed, with their interfaces, by the destructor. Nothing reaches the host's own
// interfaces: the namespaces have no route but the link. Each side reassembles IP
// fragments as the README asks of a receiving machine (no limit on how far the fragments
// of several datagrams sent at once interleave, 64 MB for fragments), and its Cyclone
// configuration asks for socket buffers of `socketBuffers`.
class NetworkNamespaces {
public:
    explicit NetworkNamespaces(int mtu = 1500, const std::string& socketBuffers = "4MB");
    ~NetworkNamespaces();
    NetworkNamespaces(const NetworkNamespaces&) = delete;
    NetworkNamespaces& operator=(const NetworkNamespaces&) = delete;

    // Empty when everything was made; otherwise what failed.
    const std::string& Error() const { return error; }
    const std::string& Name(int side) const { return names[side]; }
    const std::string& Interface(int side) const { return interfaces[side]; }
    std::string Address(int side) const { return side == 0 ? "10.222.0.1" : "10.222.0.2"; }
    // The command line that runs `args` in one side's namespace with Cyclone DDS bound to
    // that side's end of the link and the other end as its peer.
    std::vector<std::string> Run(int side, const std::vector<std::string>& args) const;
    // That Cyclone configuration, as an inline CYCLONEDDS_URI value.
    std::string DdsConfig(int side) const;

private:
    bool Ip(const std::vector<std::string>& args);

    std::string socketBuffers;
    std::string names[2];
    std::string interfaces[2];
    std::string error;
};
