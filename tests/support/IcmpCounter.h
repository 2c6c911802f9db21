// The kernel's count of ICMP echo requests sent from the calling thread's
// network namespace (the OutEchos field of /proc/thread-self/net/snmp),
// by unprivileged and raw sockets alike: a test waits for it to grow to
// know that a request is on its way and its sender waits for the reply.
// -1 when it cannot be read. Any thread.
#pragma once

long icmpOutEchoes();
