/* An ALSA playback device for tests that takes its samples at the pace of
 * real time, like a sound card, and throws them away. ALSA's own "null"
 * device takes any amount at once, so a long sound would end at once; under
 * ALSA's "file" plugin this one captures the bytes and keeps the timing.
 * Loaded by ALSA as the module of the pcm type "orvpaced". */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <poll.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

typedef struct {
    snd_pcm_ioplug_t io;
    int timer;
    struct timespec started;
    int running;
    snd_pcm_uframes_t taken; /* frames handed over since the last prepare */
} paced_t;

static snd_pcm_uframes_t played(paced_t* p)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double seconds = (double)(now.tv_sec - p->started.tv_sec) + (double)(now.tv_nsec - p->started.tv_nsec) / 1e9;
    snd_pcm_uframes_t frames = (snd_pcm_uframes_t)(seconds * p->io.rate);
    /* Nothing is played that was not handed over: the device idles. */
    return frames < p->taken ? frames : p->taken;
}

static int paced_start(snd_pcm_ioplug_t* io)
{
    paced_t* p = io->private_data;
    clock_gettime(CLOCK_MONOTONIC, &p->started);
    p->running = 1;
    return 0;
}

static int paced_stop(snd_pcm_ioplug_t* io)
{
    ((paced_t*)io->private_data)->running = 0;
    return 0;
}

static int paced_prepare(snd_pcm_ioplug_t* io)
{
    paced_t* p = io->private_data;
    p->running = 0;
    p->taken = 0;
    return 0;
}

static snd_pcm_sframes_t paced_pointer(snd_pcm_ioplug_t* io)
{
    paced_t* p = io->private_data;
    if (!p->running)
        return 0;
    return (snd_pcm_sframes_t)(played(p) % io->buffer_size);
}

static snd_pcm_sframes_t paced_transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset,
                                        snd_pcm_uframes_t size)
{
    (void)areas;
    (void)offset;
    ((paced_t*)io->private_data)->taken += size;
    return (snd_pcm_sframes_t)size;
}

static int paced_poll_revents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds, unsigned short* revents)
{
    paced_t* p = io->private_data;
    uint64_t ticks;
    (void)nfds;
    if (read(p->timer, &ticks, sizeof ticks) < 0) {
        /* nothing pending: the poll woke for another reason */
    }
    *revents = (pfd[0].revents & POLLIN) ? POLLOUT : 0;
    return 0;
}

static int paced_close(snd_pcm_ioplug_t* io)
{
    paced_t* p = io->private_data;
    close(p->timer);
    free(p);
    return 0;
}

static const snd_pcm_ioplug_callback_t callbacks = {
    .start = paced_start,
    .stop = paced_stop,
    .pointer = paced_pointer,
    .transfer = paced_transfer,
    .close = paced_close,
    .prepare = paced_prepare,
    .poll_revents = paced_poll_revents,
};

SND_PCM_PLUGIN_DEFINE_FUNC(orvpaced)
{
    static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned int formats[] = {SND_PCM_FORMAT_U8,        SND_PCM_FORMAT_S16_LE,     SND_PCM_FORMAT_S24_3LE,
                                           SND_PCM_FORMAT_S32_LE,    SND_PCM_FORMAT_FLOAT_LE,   SND_PCM_FORMAT_FLOAT64_LE,
                                           SND_PCM_FORMAT_A_LAW,     SND_PCM_FORMAT_MU_LAW};
    struct itimerspec every5ms = {{0, 5000000}, {0, 5000000}};
    paced_t* p;
    int err;
    (void)root;
    (void)conf;
    if (stream != SND_PCM_STREAM_PLAYBACK)
        return -EINVAL;
    p = calloc(1, sizeof *p);
    if (!p)
        return -ENOMEM;
    p->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (p->timer < 0 || timerfd_settime(p->timer, 0, &every5ms, NULL) < 0) {
        if (p->timer >= 0)
            close(p->timer);
        free(p);
        return -errno;
    }
    p->io.version = SND_PCM_IOPLUG_VERSION;
    p->io.name = "Orvanta paced test device";
    p->io.callback = &callbacks;
    p->io.private_data = p;
    p->io.poll_fd = p->timer;
    p->io.poll_events = POLLIN;
    err = snd_pcm_ioplug_create(&p->io, name, stream, mode);
    if (err < 0) {
        close(p->timer);
        free(p);
        return err;
    }
    snd_pcm_ioplug_set_param_list(&p->io, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
    snd_pcm_ioplug_set_param_list(&p->io, SND_PCM_IOPLUG_HW_FORMAT, sizeof formats / sizeof formats[0], formats);
    snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 32);
    snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_RATE, 1000, 384000);
    snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 256 * 1024);
    snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64);
    *pcmp = p->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(orvpaced);
