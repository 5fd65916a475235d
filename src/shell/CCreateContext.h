#pragma once

class CPLOVEXDoc;
class IViewHost;

// What a newly created view is attached to: the document it shows and the window it lives in.
struct CCreateContext {
    CPLOVEXDoc* document = nullptr;
    IViewHost* host = nullptr;
};
