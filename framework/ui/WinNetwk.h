// The network-resource enumeration over the Samba client library: open a
// level of the network, read its resources into a caller's buffer of
// NETRESOURCEA records, close. One level per enumeration:
//   - no parent resource (or one with an empty remote name): the top of the
//     network, the workgroups the library finds (none is no error);
//   - a workgroup: its servers; a server: its disk and print shares.
// Remote names are SMB URLs: "smb://workgroup", "smb://server",
// "smb://server:port/share". A user name and password in a parent's URL
// ("smb://user:password@server") log on with them and are left out of the
// names listed; without them the library logs on as guest. The library cuts
// names and comments at 255 bytes: a resource whose name it has cut is left
// out, since the cut name would name another resource or none.
#pragma once

#include "System.h"

#include <cstdint>

using DWORD = Cardinal;
using HANDLE = void*;

struct NETRESOURCEA {
    DWORD dwScope;
    DWORD dwType;
    DWORD dwDisplayType;
    DWORD dwUsage;
    char* lpLocalName;
    char* lpRemoteName;
    char* lpComment;
    char* lpProvider;
};

// Scopes
constexpr DWORD RESOURCE_CONNECTED = 1;
constexpr DWORD RESOURCE_GLOBALNET = 2;
constexpr DWORD RESOURCE_REMEMBERED = 3;
// Types
constexpr DWORD RESOURCETYPE_ANY = 0;
constexpr DWORD RESOURCETYPE_DISK = 1;
constexpr DWORD RESOURCETYPE_PRINT = 2;
// Display types
constexpr DWORD RESOURCEDISPLAYTYPE_GENERIC = 0;
constexpr DWORD RESOURCEDISPLAYTYPE_DOMAIN = 1;
constexpr DWORD RESOURCEDISPLAYTYPE_SERVER = 2;
constexpr DWORD RESOURCEDISPLAYTYPE_SHARE = 3;
// Usage
constexpr DWORD RESOURCEUSAGE_CONNECTABLE = 1;
constexpr DWORD RESOURCEUSAGE_CONTAINER = 2;

// Result codes
constexpr DWORD NO_ERROR = 0;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_BAD_NETPATH = 53;
constexpr DWORD ERROR_UNEXP_NET_ERR = 59;
constexpr DWORD ERROR_BAD_NET_NAME = 67;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_NOT_CONTAINER = 1207;
constexpr DWORD ERROR_NO_NETWORK = 1222;

// The provider named in every resource listed.
extern const char* const SNetworkProvider;

// Opens one level below Resource (nullptr: the top of the network). Scope
// must be RESOURCE_GLOBALNET; Type one of the RESOURCETYPE_ values (DISK or
// PRINT keep only the shares of that type, and all containers); Usage 0 (all)
// or the RESOURCEUSAGE_ values of the resources to keep. The level is read
// at once; a server that cannot be reached gives ERROR_BAD_NETPATH, a share
// ERROR_NOT_CONTAINER.
DWORD WNetOpenEnumA(DWORD dwScope, DWORD dwType, DWORD dwUsage, const NETRESOURCEA* lpNetResource,
                    HANDLE* lphEnum);

// Fills lpBuffer (*lpBufferSize bytes, aligned for NETRESOURCEA) with as many
// of the next resources as fit, at most *lpcCount (0xFFFFFFFF: no limit): the
// records from the start, their texts from the end. *lpcCount becomes the
// number written. ERROR_NO_MORE_ITEMS at the end; ERROR_MORE_DATA when the
// next record alone does not fit, with *lpBufferSize set to the size it needs.
DWORD WNetEnumResourceA(HANDLE hEnum, DWORD* lpcCount, void* lpBuffer, DWORD* lpBufferSize);

// Ends the enumeration; ERROR_INVALID_HANDLE for a handle that is not open.
DWORD WNetCloseEnum(HANDLE hEnum);
