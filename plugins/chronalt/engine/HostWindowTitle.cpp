// The host's main window: this process's largest top-level X11 window that has a title.
// The search runs on the host's interface thread. A host with many windows open (every plug-in editor is a window
// of its own, inside a window manager's frame) has hundreds of windows to ask about, so each step sends its
// questions about all of them at once and then reads the answers: a few round trips to the server, not one per
// window, which stalled the host's interface at every look.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ProjectName.h"

namespace chronalt {

namespace {

// A window may go away between listing and reading it: its replies are then missing, and it is skipped.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> Take(Reply* reply)
{
  return ReplyPtr<Reply>(reply, &std::free);
}

xcb_atom_t Atom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie)
{
  const auto reply = Take(xcb_intern_atom_reply(c, cookie, nullptr));
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<std::vector<xcb_window_t>> ChildrenOf(xcb_connection_t* c, const std::vector<xcb_window_t>& windows)
{
  std::vector<xcb_query_tree_cookie_t> cookies;
  cookies.reserve(windows.size());
  for (const xcb_window_t w : windows) cookies.push_back(xcb_query_tree(c, w));
  std::vector<std::vector<xcb_window_t>> children(windows.size());
  for (size_t i = 0; i < windows.size(); ++i) {
    const auto reply = Take(xcb_query_tree_reply(c, cookies[i], nullptr));
    if (!reply) continue;
    const xcb_window_t* list = xcb_query_tree_children(reply.get());
    children[i].assign(list, list + xcb_query_tree_children_length(reply.get()));
  }
  return children;
}

std::vector<xcb_get_property_cookie_t> AskProperty(xcb_connection_t* c, const std::vector<xcb_window_t>& windows,
                                                   xcb_atom_t property, xcb_atom_t type, uint32_t longs)
{
  std::vector<xcb_get_property_cookie_t> cookies;
  cookies.reserve(windows.size());
  for (const xcb_window_t w : windows) cookies.push_back(xcb_get_property(c, 0, w, property, type, 0, longs));
  return cookies;
}

// Which of the windows carry this process's id.
std::vector<bool> OwnedBy(xcb_connection_t* c, const std::vector<xcb_window_t>& windows, xcb_atom_t pidAtom,
                          long pid)
{
  const std::vector<xcb_get_property_cookie_t> cookies = AskProperty(c, windows, pidAtom, XCB_ATOM_CARDINAL, 1);
  std::vector<bool> owned(windows.size(), false);
  for (size_t i = 0; i < windows.size(); ++i) {
    const auto reply = Take(xcb_get_property_reply(c, cookies[i], nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 || reply->value_len != 1) continue;
    owned[i] = long(*static_cast<const uint32_t*>(xcb_get_property_value(reply.get()))) == pid;
  }
  return owned;
}

// Latin-1 (WM_NAME's STRING, and compound text that switches to no other character set) as UTF-8.
std::string Latin1ToUtf8(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto ch = static_cast<unsigned char>(c);
    if (ch < 0x80) {
      out += char(ch);
    } else {
      out += char(0xC0 | (ch >> 6));
      out += char(0x80 | (ch & 0x3F));
    }
  }
  return out;
}

// Titles are short; a longer one is read only this far (in units of four bytes).
constexpr uint32_t kTitleLongs = 1024;

}  // namespace

std::string GetHostMainWindowTitle()
{
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(c, &xcb_disconnect);
  if (xcb_connection_has_error(c)) return {};
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem <= 0) return {};
  const xcb_window_t root = screens.data->root;

  const auto intern = [c](const char* name) {
    return xcb_intern_atom(c, 0, uint16_t(std::char_traits<char>::length(name)), name);
  };
  const xcb_intern_atom_cookie_t pidCookie = intern("_NET_WM_PID"), nameCookie = intern("_NET_WM_NAME"),
                                 utf8Cookie = intern("UTF8_STRING"), compoundCookie = intern("COMPOUND_TEXT");
  const xcb_atom_t pidAtom = Atom(c, pidCookie), nameAtom = Atom(c, nameCookie), utf8 = Atom(c, utf8Cookie),
                   compound = Atom(c, compoundCookie);
  const long pid = long(getpid());

  // The windows to weigh, in the order the first of equal sizes wins: each top-level window of this process, and
  // the process's windows inside another top-level window (under a window manager, its frame).
  const std::vector<xcb_window_t> tops = ChildrenOf(c, {root}).front();
  const std::vector<bool> topsOwned = OwnedBy(c, tops, pidAtom, pid);
  std::vector<xcb_window_t> framed;
  for (size_t i = 0; i < tops.size(); ++i)
    if (!topsOwned[i]) framed.push_back(tops[i]);
  const std::vector<std::vector<xcb_window_t>> inside = ChildrenOf(c, framed);
  std::vector<xcb_window_t> inner;
  for (const std::vector<xcb_window_t>& children : inside) inner.insert(inner.end(), children.begin(), children.end());
  const std::vector<bool> innerOwned = OwnedBy(c, inner, pidAtom, pid);
  std::vector<xcb_window_t> candidates;
  for (size_t i = 0, f = 0, k = 0; i < tops.size(); ++i) {
    if (topsOwned[i]) {
      candidates.push_back(tops[i]);
      continue;
    }
    for (size_t j = 0; j < inside[f].size(); ++j, ++k)
      if (innerOwned[k]) candidates.push_back(inner[k]);
    ++f;
  }

  const std::vector<xcb_get_property_cookie_t> names = AskProperty(c, candidates, nameAtom, utf8, kTitleLongs);
  const std::vector<xcb_get_property_cookie_t> wmNames =
    AskProperty(c, candidates, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, kTitleLongs);
  std::vector<xcb_get_geometry_cookie_t> geometries;
  geometries.reserve(candidates.size());
  for (const xcb_window_t w : candidates) geometries.push_back(xcb_get_geometry(c, w));
  int64_t bestArea = 0;
  std::string bestTitle;
  for (size_t i = 0; i < candidates.size(); ++i) {
    std::string title;
    if (const auto name = Take(xcb_get_property_reply(c, names[i], nullptr));
        name && name->type == utf8 && name->format == 8)
      title.assign(static_cast<const char*>(xcb_get_property_value(name.get())),
                   size_t(xcb_get_property_value_length(name.get())));
    if (const auto wmName = Take(xcb_get_property_reply(c, wmNames[i], nullptr));
        title.empty() && wmName && wmName->format == 8) {
      // The old property may hold a list of texts, each ended by a zero byte: the first is the title.
      const std::string_view all(static_cast<const char*>(xcb_get_property_value(wmName.get())),
                                 size_t(xcb_get_property_value_length(wmName.get())));
      const std::string_view text = all.substr(0, all.find('\0'));
      if (wmName->type == utf8) title = text;
      else if (wmName->type == XCB_ATOM_STRING || (wmName->type == compound && text.find('\x1b') == text.npos))
        title = Latin1ToUtf8(text);
    }
    const auto geometry = Take(xcb_get_geometry_reply(c, geometries[i], nullptr));
    if (title.empty() || !geometry) continue;
    const int64_t area = int64_t(geometry->width) * int64_t(geometry->height);
    if (area > bestArea) {
      bestArea = area;
      bestTitle = std::move(title);
    }
  }
  return bestTitle;
}

}  // namespace chronalt
