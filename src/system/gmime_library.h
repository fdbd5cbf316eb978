// GMime (with GLib and GObject), loaded the first time a received mail is
// read (platform/module_loader.h). Include this in place of <gmime/gmime.h>;
// calls, and GObject's type-check macros, keep their own names.
#pragma once

#include <gmime/gmime.h>

#include "platform/module_loader.h"

namespace pino {
// Returns a function-local static, so the one library object is built on the first call from any
// translation unit and is shared by every macro below.
platform::LazyLibrary& GMimeLibrary();
}

// Each define is object-like, so it replaces every later use of the name, calls and also places
// where the function is taken as a pointer. The library header is included above the first define,
// so its own declarations keep their real names; a define placed before that include would rewrite
// the prototypes as well. A GMime or GLib function left out of this list is called directly and
// links against the library at build time instead of going through GMimeLibrary().
#define g_convert PINO_LAZY_FN(::pino::GMimeLibrary(), g_convert)
#define g_date_time_to_unix PINO_LAZY_FN(::pino::GMimeLibrary(), g_date_time_to_unix)
#define g_free PINO_LAZY_FN(::pino::GMimeLibrary(), g_free)
#define g_object_unref PINO_LAZY_FN(::pino::GMimeLibrary(), g_object_unref)
// GObject's instance-check and cast macros expand into these two calls, so listing them is what
// lets those macros keep their names and still go through the loaded library.
#define g_type_check_instance_is_a PINO_LAZY_FN(::pino::GMimeLibrary(), g_type_check_instance_is_a)
#define g_type_check_instance_cast PINO_LAZY_FN(::pino::GMimeLibrary(), g_type_check_instance_cast)
// GMime has to be initialised before a parser or stream is made, and this call reaches the library
// through the same lazy route as the rest.
#define g_mime_init PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_init)
#define g_mime_content_type_is_type PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_content_type_is_type)
#define g_mime_data_wrapper_write_to_stream PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_data_wrapper_write_to_stream)
#define g_mime_message_foreach PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_message_foreach)
#define g_mime_message_get_date PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_message_get_date)
#define g_mime_message_get_from PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_message_get_from)
#define g_mime_message_get_reply_to PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_message_get_reply_to)
#define g_mime_message_get_subject PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_message_get_subject)
#define g_mime_message_get_to PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_message_get_to)
#define g_mime_message_part_get_message PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_message_part_get_message)
#define g_mime_object_get_content_disposition_parameter PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_object_get_content_disposition_parameter)
#define g_mime_object_get_content_type PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_object_get_content_type)
#define g_mime_object_get_content_type_parameter PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_object_get_content_type_parameter)
#define g_mime_object_to_string PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_object_to_string)
#define g_mime_parser_construct_message PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_parser_construct_message)
#define g_mime_parser_new_with_stream PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_parser_new_with_stream)
#define g_mime_parser_options_free PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_parser_options_free)
#define g_mime_parser_options_new PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_parser_options_new)
#define g_mime_parser_options_set_fallback_charsets PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_parser_options_set_fallback_charsets)
#define g_mime_parser_options_set_parameter_compliance_mode PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_parser_options_set_parameter_compliance_mode)
#define g_mime_parser_options_set_rfc2047_compliance_mode PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_parser_options_set_rfc2047_compliance_mode)
#define g_mime_part_get_content PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_part_get_content)
#define g_mime_part_get_filename PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_part_get_filename)
#define g_mime_part_is_attachment PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_part_is_attachment)
#define g_mime_stream_mem_get_byte_array PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_stream_mem_get_byte_array)
#define g_mime_stream_mem_new PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_stream_mem_new)
#define g_mime_stream_mem_new_with_buffer PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_stream_mem_new_with_buffer)
#define internet_address_group_get_members PINO_LAZY_FN(::pino::GMimeLibrary(), internet_address_group_get_members)
#define internet_address_list_get_address PINO_LAZY_FN(::pino::GMimeLibrary(), internet_address_list_get_address)
#define internet_address_list_length PINO_LAZY_FN(::pino::GMimeLibrary(), internet_address_list_length)
#define internet_address_mailbox_get_addr PINO_LAZY_FN(::pino::GMimeLibrary(), internet_address_mailbox_get_addr)
// The get_type functions supply the type ids that GMime's type-test and cast macros pass to the
// two check calls above. Each type the code tests or casts to needs its get_type function listed
// here, or that macro falls back to a direct call.
#define g_mime_object_get_type PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_object_get_type)
#define g_mime_part_get_type PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_part_get_type)
#define g_mime_message_part_get_type PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_message_part_get_type)
#define g_mime_stream_mem_get_type PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_stream_mem_get_type)
#define g_mime_stream_get_type PINO_LAZY_FN(::pino::GMimeLibrary(), g_mime_stream_get_type)
#define internet_address_get_type PINO_LAZY_FN(::pino::GMimeLibrary(), internet_address_get_type)
#define internet_address_group_get_type PINO_LAZY_FN(::pino::GMimeLibrary(), internet_address_group_get_type)
#define internet_address_mailbox_get_type PINO_LAZY_FN(::pino::GMimeLibrary(), internet_address_mailbox_get_type)
