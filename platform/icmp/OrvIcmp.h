/* The ICMP echo library that Orvanta loads at run time (dlopen) and whose
 * three functions its users look up by name: IcmpCreateFile, IcmpSendEcho
 * and IcmpCloseHandle. Echo requests go out over an unprivileged ICMP socket
 * (SOCK_DGRAM, allowed to the groups of net.ipv4.ping_group_range) or, when
 * that is refused, a raw socket (CAP_NET_RAW); replies are matched by
 * identifier and sequence number. A handle may be used by several threads:
 * its requests take turns. Two further functions, IcmpCancelEcho and
 * IcmpResumeEcho, let another thread cut a handle's wait short. */
#ifndef ORV_ICMP_H
#define ORV_ICMP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reply status codes. */
enum {
    ORV_ICMP_SUCCESS = 0,
    ORV_ICMP_BUF_TOO_SMALL = 11001,
    ORV_ICMP_DEST_NET_UNREACHABLE = 11002,
    ORV_ICMP_DEST_HOST_UNREACHABLE = 11003,
    ORV_ICMP_DEST_PROT_UNREACHABLE = 11004,
    ORV_ICMP_DEST_PORT_UNREACHABLE = 11005,
    ORV_ICMP_NO_RESOURCES = 11006,
    ORV_ICMP_BAD_OPTION = 11007,
    ORV_ICMP_HW_ERROR = 11008,
    ORV_ICMP_PACKET_TOO_BIG = 11009,
    ORV_ICMP_REQ_TIMED_OUT = 11010,
    ORV_ICMP_TTL_EXPIRED_TRANSIT = 11013,
    ORV_ICMP_TTL_EXPIRED_REASSEM = 11014,
    ORV_ICMP_PARAM_PROBLEM = 11015,
    ORV_ICMP_GENERAL_FAILURE = 11050,
    /* The request was cut short, or not sent, by IcmpCancelEcho. */
    ORV_ICMP_CANCELLED = 11051
};

/* The IP settings of a request. */
typedef struct OrvIcmpOptions {
    unsigned char ttl;
    unsigned char tos;
    unsigned char flags;        /* not used */
    unsigned char optionsSize;  /* not used: no IP options are sent */
    unsigned char* optionsData;
} OrvIcmpOptions;

/* One reply, at the start of the reply buffer; its data follows it there. */
typedef struct OrvIcmpEchoReply {
    uint32_t address;        /* who answered, network byte order */
    uint32_t status;         /* ORV_ICMP_* */
    uint32_t roundTripTime;  /* milliseconds */
    uint16_t dataSize;
    uint16_t reserved;
    void* data;
    OrvIcmpOptions options;  /* ttl of the reply when known */
} OrvIcmpEchoReply;

/* A handle for echo requests, or null with errno set (EACCES or EPERM when
 * this process may open neither kind of ICMP socket). */
typedef void* (*OrvIcmpCreateFileFn)(void);
/* Non-zero when the handle was closed. */
typedef int (*OrvIcmpCloseHandleFn)(void* handle);
/* Sends one echo request with `size` bytes of `data` to `destination`
 * (IPv4, network byte order) and waits up to `timeoutMs` for its reply.
 * Returns 1 when a reply (an echo reply or an error report about this
 * request) was stored in `reply`, else 0; either way the reply's status
 * tells what happened (ORV_ICMP_REQ_TIMED_OUT when nothing came). */
typedef uint32_t (*OrvIcmpSendEchoFn)(void* handle, uint32_t destination, const void* data, uint16_t size,
                                      const OrvIcmpOptions* options, void* reply, uint32_t replySize,
                                      uint32_t timeoutMs);
/* Ends the request the handle waits on at once, from any thread, and makes
 * every later one on it end unsent, until IcmpResumeEcho: their status is
 * ORV_ICMP_CANCELLED. Non-zero when the handle was cancelled. The handle
 * must not have been closed yet. */
typedef int (*OrvIcmpCancelEchoFn)(void* handle);
/* Lets the handle's requests run again after IcmpCancelEcho. Non-zero when
 * the handle takes requests again. */
typedef int (*OrvIcmpResumeEchoFn)(void* handle);

void* IcmpCreateFile(void);
int IcmpCloseHandle(void* handle);
uint32_t IcmpSendEcho(void* handle, uint32_t destination, const void* data, uint16_t size,
                      const OrvIcmpOptions* options, void* reply, uint32_t replySize, uint32_t timeoutMs);
int IcmpCancelEcho(void* handle);
int IcmpResumeEcho(void* handle);

#ifdef __cplusplus
}
#endif

#endif
