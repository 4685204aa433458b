#pragma once
// The VST3 C ABI: Debian's travesty declarations (dpf-source) and the
// interfaces they lack, declared here from the public interface descriptions.
// Included only by the VST3 binding and by hosts, never by plug-in code.

#include "travesty/audio_processor.h"
#include "travesty/base.h"
#include "travesty/bstream.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/events.h"
#include "travesty/factory.h"
#include "travesty/host.h"
#include "travesty/message.h"
#include "travesty/unit.h"
#include "travesty/view.h"

#include "travesty/align_push.h"

// Vst::ChannelContext::IInfoListener: the host tells the plug-in the name,
// index and colour of the track it sits on. Keys: "channel name" (UTF-16, its
// size in bytes), "channel color" (ARGB as int64), "channel index".
struct v3_channel_context_info_listener {
#ifndef __cplusplus
  struct v3_funknown;
#endif
  v3_result(V3_API* set_channel_context_infos)(void* self, struct v3_attribute_list** list);
};
static constexpr const v3_tuid v3_channel_context_info_listener_iid =
    V3_ID(0x0F194781, 0x8D984ADA, 0xBBA0C1EF, 0xC011D8D0);

// REAPER's host extension, offered by its host context.
struct v3_reaper_host_application {
#ifndef __cplusplus
  struct v3_funknown;
#endif
  void*(V3_API* get_reaper_api)(void* self, const char* function_name);
  void*(V3_API* get_reaper_parent)(void* self, uint32_t w);
  void*(V3_API* reaper_extended)(void* self, uint32_t call, void* parm1, void* parm2, void* parm3);
};
static constexpr const v3_tuid v3_reaper_host_application_iid =
    V3_ID(0x79655E36, 0x77EE4267, 0xA573FEF7, 0x4912C27C);

// Osmivane's own status interface, answered by the component: the plug-in's
// state lines (one per line, UTF-8) for scripted hosts such as osmivane-host.
// Copies at most size - 1 bytes and a terminating zero; returns the full
// length of the text.
struct v3_osmivane_status {
#ifndef __cplusplus
  struct v3_funknown;
#endif
  int32_t(V3_API* get_status_lines)(void* self, char* buffer, int32_t size);
};
static constexpr const v3_tuid v3_osmivane_status_iid =
    V3_ID(0x4F534D56, 0x53544154, 0x5553204C, 0x494E4553);

// Osmivane's own preset interface, answered by the component, for scripted
// hosts: the plug-in's preset operations by name, run on the host's main
// thread as the editor's preset bar runs them.
// - set_message_box: where the operations' message boxes go (null: nowhere,
//   and a question counts as no); `show` answers 6 for yes, 7 for no, 1 for
//   OK. The host clears it before it releases the component.
// - get_preset_names: the names of the user's presets, sorted, each ended by
//   LF; copies as get_status_lines does and returns the full length.
// - run_preset_command: command 1 save (at once, replacing), 2 save as (at
//   once for a new or the current name, else parked for the next idle tick,
//   which asks), 3 load, 4 delete. Returns 0 done, 1 no preset of that name,
//   2 parked, 3 not offered.
enum {
  V3_OSMIVANE_PRESET_SAVE = 1,
  V3_OSMIVANE_PRESET_SAVE_AS = 2,
  V3_OSMIVANE_PRESET_LOAD = 3,
  V3_OSMIVANE_PRESET_DELETE = 4
};
enum {
  V3_OSMIVANE_PRESET_DONE = 0,
  V3_OSMIVANE_PRESET_NOT_FOUND = 1,
  V3_OSMIVANE_PRESET_PARKED = 2,
  V3_OSMIVANE_PRESET_NOT_OFFERED = 3
};
enum { V3_OSMIVANE_BOX_OK = 0, V3_OSMIVANE_BOX_YES_NO = 4 };
enum { V3_OSMIVANE_ANSWER_OK = 1, V3_OSMIVANE_ANSWER_YES = 6, V3_OSMIVANE_ANSWER_NO = 7 };
typedef int32_t(V3_API* v3_osmivane_message_box_show)(void* context, const char* text, const char* title,
                                                        int32_t type);
struct v3_osmivane_presets {
#ifndef __cplusplus
  struct v3_funknown;
#endif
  void(V3_API* set_message_box)(void* self, v3_osmivane_message_box_show show, void* context);
  int32_t(V3_API* get_preset_names)(void* self, char* buffer, int32_t size);
  int32_t(V3_API* run_preset_command)(void* self, int32_t command, const char* name);
};
static constexpr const v3_tuid v3_osmivane_presets_iid =
    V3_ID(0x4F534D56, 0x50524553, 0x45545320, 0x4F505321);

// Osmivane's own view interface: renders the editor offscreen into a PNG
// file at a scale of its base size, with no window and no X server. Fails
// while the view is attached. On failure writes a reason (terminated, at
// most size bytes) into error.
struct v3_osmivane_snapshot {
#ifndef __cplusplus
  struct v3_funknown;
#endif
  v3_result(V3_API* render_png)(void* self, double scale, const char* path, char* error, int32_t size);
};
static constexpr const v3_tuid v3_osmivane_snapshot_iid =
    V3_ID(0x4F534D56, 0x534E4150, 0x53484F54, 0x20504E47);

#include "travesty/align_pop.h"

#ifdef __cplusplus
struct v3_bstream_cpp : v3_funknown {
  v3_bstream stream;
};
struct v3_component_handler_cpp : v3_funknown {
  v3_component_handler handler;
};
struct v3_channel_context_info_listener_cpp : v3_funknown {
  v3_channel_context_info_listener listener;
};
struct v3_reaper_host_application_cpp : v3_funknown {
  v3_reaper_host_application reaper;
};
struct v3_osmivane_status_cpp : v3_funknown {
  v3_osmivane_status status;
};
struct v3_osmivane_presets_cpp : v3_funknown {
  v3_osmivane_presets presets;
};
struct v3_osmivane_snapshot_cpp : v3_funknown {
  v3_osmivane_snapshot snapshot;
};
#endif
