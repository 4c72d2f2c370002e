// A stand-in for ALSA's sequencer, preloaded into Qtractor by qtractor-editor-frames.sh on a machine without sound
// devices (a container has no /dev/snd/seq): Qtractor will not start its session when its MIDI engine cannot open
// the sequencer, though audio tracks need none of it. Every call on the sequencer succeeds and nothing ever arrives:
// no client or port to list, no event to read (the descriptor to poll is a pipe nobody writes), events sent go
// nowhere. The info structures stay ALSA's own.
//   cc -shared -fPIC -o no_alsa_seq.so no_alsa_seq.c; LD_PRELOAD=./no_alsa_seq.so qtractor ...
#include <alsa/asoundlib.h>
#include <errno.h>
#include <poll.h>
#include <unistd.h>

static int gDummy;
static int gPipe[2] = {-1, -1};
static int gNextPort, gNextQueue;

int snd_seq_open(snd_seq_t** handle, const char* name, int streams, int mode)
{
  (void)name, (void)streams, (void)mode;
  if (gPipe[0] < 0 && pipe(gPipe) != 0) return -errno;
  *handle = (snd_seq_t*)&gDummy;
  return 0;
}

int snd_seq_close(snd_seq_t* seq) { (void)seq; return 0; }
int snd_seq_client_id(snd_seq_t* seq) { (void)seq; return 128; }
int snd_seq_set_client_name(snd_seq_t* seq, const char* name) { (void)seq, (void)name; return 0; }

int snd_seq_poll_descriptors_count(snd_seq_t* seq, short events) { (void)seq, (void)events; return 1; }
int snd_seq_poll_descriptors(snd_seq_t* seq, struct pollfd* pfds, unsigned int space, short events)
{
  (void)seq;
  if (space < 1) return 0;
  pfds[0].fd = gPipe[0];
  pfds[0].events = events;
  pfds[0].revents = 0;
  return 1;
}

int snd_seq_create_simple_port(snd_seq_t* seq, const char* name, unsigned int caps, unsigned int type)
{
  (void)seq, (void)name, (void)caps, (void)type;
  return gNextPort++;
}
int snd_seq_delete_simple_port(snd_seq_t* seq, int port) { (void)seq, (void)port; return 0; }
int snd_seq_get_port_info(snd_seq_t* seq, int port, snd_seq_port_info_t* info) { (void)seq, (void)port, (void)info; return 0; }
int snd_seq_set_port_info(snd_seq_t* seq, int port, snd_seq_port_info_t* info) { (void)seq, (void)port, (void)info; return 0; }
int snd_seq_get_any_port_info(snd_seq_t* seq, int client, int port, snd_seq_port_info_t* info)
{
  (void)seq, (void)client, (void)port, (void)info;
  return -ENOENT;
}
int snd_seq_get_any_client_info(snd_seq_t* seq, int client, snd_seq_client_info_t* info)
{
  (void)seq, (void)client, (void)info;
  return -ENOENT;
}
int snd_seq_query_next_client(snd_seq_t* seq, snd_seq_client_info_t* info) { (void)seq, (void)info; return -ENOENT; }
int snd_seq_query_next_port(snd_seq_t* seq, snd_seq_port_info_t* info) { (void)seq, (void)info; return -ENOENT; }
int snd_seq_query_port_subscribers(snd_seq_t* seq, snd_seq_query_subscribe_t* subs) { (void)seq, (void)subs; return -ENOENT; }
int snd_seq_subscribe_port(snd_seq_t* seq, snd_seq_port_subscribe_t* sub) { (void)seq, (void)sub; return 0; }
int snd_seq_unsubscribe_port(snd_seq_t* seq, snd_seq_port_subscribe_t* sub) { (void)seq, (void)sub; return 0; }

int snd_seq_alloc_queue(snd_seq_t* seq) { (void)seq; return gNextQueue++; }
int snd_seq_free_queue(snd_seq_t* seq, int q) { (void)seq, (void)q; return 0; }
int snd_seq_get_queue_status(snd_seq_t* seq, int q, snd_seq_queue_status_t* status) { (void)seq, (void)q, (void)status; return 0; }
int snd_seq_get_queue_tempo(snd_seq_t* seq, int q, snd_seq_queue_tempo_t* tempo) { (void)seq, (void)q, (void)tempo; return 0; }
int snd_seq_set_queue_tempo(snd_seq_t* seq, int q, snd_seq_queue_tempo_t* tempo) { (void)seq, (void)q, (void)tempo; return 0; }
int snd_seq_set_queue_timer(snd_seq_t* seq, int q, snd_seq_queue_timer_t* timer) { (void)seq, (void)q, (void)timer; return 0; }
int snd_seq_control_queue(snd_seq_t* seq, int q, int type, int value, snd_seq_event_t* ev)
{
  (void)seq, (void)q, (void)type, (void)value, (void)ev;
  return 0;
}

int snd_seq_event_output(snd_seq_t* seq, snd_seq_event_t* ev) { (void)seq, (void)ev; return 0; }
int snd_seq_event_output_direct(snd_seq_t* seq, snd_seq_event_t* ev) { (void)seq, (void)ev; return 0; }
int snd_seq_drain_output(snd_seq_t* seq) { (void)seq; return 0; }
int snd_seq_drop_output(snd_seq_t* seq) { (void)seq; return 0; }
int snd_seq_drop_input(snd_seq_t* seq) { (void)seq; return 0; }
int snd_seq_event_input(snd_seq_t* seq, snd_seq_event_t** ev) { (void)seq, (void)ev; return -EAGAIN; }
int snd_seq_event_input_pending(snd_seq_t* seq, int fetch) { (void)seq, (void)fetch; return 0; }
int snd_seq_remove_events(snd_seq_t* seq, snd_seq_remove_events_t* info) { (void)seq, (void)info; return 0; }
