#pragma once

// A stored class lists its stored fields once, in a static member template
//
//     template <class V> static void fields(V& Av);
//
// that hands each field to the visitor Av as a member pointer with its descriptor:
//
//     Av(&ToglMetadataImportEye::m_eye, TStoredField<TFloat3d>{.xml = "eye", .tolerance = 1e-8});
//
// The functions below run the visitors over that list: the stream reader and writer, XML,
// assign, equality and the hash, in the order of the list. A class lists its own fields
// only; its overrides call the base class first, as before. A value kept within a shared
// data set is one entry of two members (the id and the data set, see keyed fields below).
//
// How a value of one type is stored, compared and hashed is one overload set per type:
// readStored/writeStored (stream), readStoredXML/writeStoredXML, copyStored (assign),
// nearStored and hashStored.
// A type of a higher layer adds its overloads in its own namespace, where the visitors find
// them by argument-dependent lookup.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "core/UCRC.h"
#include "core/UDataStream.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "core/UUtilsMatrix.h"
#include "core/UXMLTag.h"
#include "core/UoglColor.h"
#include "platform/Guid.h"

namespace vx {

// How a string is written to a stream: UTF-16 with a length, or a short one-byte-counted string.
enum class TStreamForm { Standard, ShortString };

// What the visitors need of one field besides its type.
template <class T>
struct TStoredField {
    // The XML attribute; null when the field is not stored in XML. A matrix is a child
    // element of this name instead, and a colour its components' attributes "r" to "a".
    const char* xml = nullptr;
    // A 2-D point kept as two number attributes names the second one here (xml names the
    // first); without it the point is one attribute "x; y".
    const char* xmlY = nullptr;
    // The value read when the attribute is missing.
    T fallback{};
    // Two values are equal when they differ by less than this (per component); 0 is exact.
    double tolerance = 0;
    // The attribute is left out where the value equals the fallback (within the tolerance),
    // and only there: whatever a save leaves out, an opening reads back as it was. Without
    // it the attribute is always written.
    bool xmlOmitsFallback = false;
    TStreamForm stream = TStreamForm::Standard;
};

// --- the stored form of each value type ---------------------------------------------------

inline void readStored(TDataStreamInterface& Astream, bool& value, TStreamForm) {
    Astream.readBool(value);
}
inline void readStored(TDataStreamInterface& Astream, int32_t& value, TStreamForm) {
    Astream.readInt(value);
}
inline void readStored(TDataStreamInterface& Astream, double& value, TStreamForm) {
    Astream.readFloat(value);
}
inline void readStored(TDataStreamInterface& Astream, TFloat3d& value, TStreamForm) {
    Astream.readFloat(value);
}
inline void readStored(TDataStreamInterface& Astream, TGUID& value, TStreamForm) {
    Astream.readGuid(value);
}
inline void readStored(TDataStreamInterface& Astream, ToglColor& value, TStreamForm) {
    value.loadFromStream(Astream);
}
inline void readStored(TDataStreamInterface& Astream, TMatrix& value, TStreamForm) {
    TMatrixHelper::loadFromStream(Astream, value);
}
inline void readStored(TDataStreamInterface& Astream, std::string& value, TStreamForm Aform) {
    if (Aform == TStreamForm::ShortString)
        Astream.readShortStr(value);
    else
        Astream.readWideStr(value);
}

inline void writeStored(TDataStreamInterface& Astream, bool Avalue, TStreamForm) {
    Astream.writeBool(Avalue);
}
inline void writeStored(TDataStreamInterface& Astream, int32_t Avalue, TStreamForm) {
    Astream.writeInt(Avalue);
}
inline void writeStored(TDataStreamInterface& Astream, double Avalue, TStreamForm) {
    Astream.writeFloat(Avalue);
}
inline void writeStored(TDataStreamInterface& Astream, const TFloat3d& Avalue, TStreamForm) {
    Astream.writeFloat(Avalue);
}
inline void writeStored(TDataStreamInterface& Astream, const TGUID& Avalue, TStreamForm) {
    Astream.writeGuid(Avalue);
}
inline void writeStored(TDataStreamInterface& Astream, const ToglColor& Avalue, TStreamForm) {
    Avalue.writeToStream(Astream);
}
inline void writeStored(TDataStreamInterface& Astream, const TMatrix& Avalue, TStreamForm) {
    TMatrixHelper::writeToStream(Astream, Avalue);
}
inline void writeStored(TDataStreamInterface& Astream, const std::string& Avalue, TStreamForm Aform) {
    if (Aform == TStreamForm::ShortString)
        Astream.writeShortStr(Avalue);
    else
        Astream.writeWideStr(Avalue);
}

inline void readStoredXML(const TXMLTag& Axmltag, const TStoredField<bool>& Afield, bool& value) {
    value = Axmltag.getParamBool(Afield.xml, Afield.fallback);
}
inline void readStoredXML(const TXMLTag& Axmltag, const TStoredField<int32_t>& Afield, int32_t& value) {
    value = Axmltag.getParamInt(Afield.xml, Afield.fallback);
}
inline void readStoredXML(const TXMLTag& Axmltag, const TStoredField<double>& Afield, double& value) {
    value = Axmltag.getParamFloat(Afield.xml, Afield.fallback);
}
inline void readStoredXML(const TXMLTag& Axmltag, const TStoredField<TFloat2d>& Afield, TFloat2d& value) {
    if (Afield.xmlY)
        value = makeFloat2d(Axmltag.getParamFloat(Afield.xml, Afield.fallback.x),
                            Axmltag.getParamFloat(Afield.xmlY, Afield.fallback.y));
    else
        value = Axmltag.getParamFloat2d(Afield.xml, Afield.fallback);
}
inline void readStoredXML(const TXMLTag& Axmltag, const TStoredField<TFloat3d>& Afield, TFloat3d& value) {
    value = Axmltag.getParamFloat3d(Afield.xml, Afield.fallback);
}
// A missing or unreadable id is all zero.
inline void readStoredXML(const TXMLTag& Axmltag, const TStoredField<TGUID>& Afield, TGUID& value) {
    value = Axmltag.getParamGuid(Afield.xml);
}
inline void readStoredXML(const TXMLTag& Axmltag, const TStoredField<ToglColor>& Afield, ToglColor& value) {
    value.load(Axmltag, Afield.fallback.a);
}
// Without the child element the matrix stays as it is.
inline void readStoredXML(const TXMLTag& Axmltag, const TStoredField<TMatrix>& Afield, TMatrix& value) {
    if (const TXMLTag* child = Axmltag.findChild(Afield.xml))
        TMatrixHelper::makeMatrix(value, child->m_plaintext);
}
// An empty text is an empty attribute where its absence reads as another text.
inline void readStoredXML(const TXMLTag& Axmltag, const TStoredField<std::string>& Afield,
                          std::string& value) {
    value = Axmltag.getParamKeepEmpty(Afield.xml, Afield.fallback);
}

inline void writeStoredXML(TXMLTag& Axmltag, const TStoredField<bool>& Afield, bool Avalue) {
    Axmltag.setParamBool(Afield.xml, Avalue);
}
inline void writeStoredXML(TXMLTag& Axmltag, const TStoredField<int32_t>& Afield, int32_t Avalue) {
    Axmltag.setParamInt(Afield.xml, Avalue);
}
inline void writeStoredXML(TXMLTag& Axmltag, const TStoredField<double>& Afield, double Avalue) {
    Axmltag.setParamFloat(Afield.xml, Avalue);
}
inline void writeStoredXML(TXMLTag& Axmltag, const TStoredField<TFloat2d>& Afield, const TFloat2d& Avalue) {
    if (Afield.xmlY) {
        Axmltag.setParamFloat(Afield.xml, Avalue.x);
        Axmltag.setParamFloat(Afield.xmlY, Avalue.y);
    } else {
        Axmltag.setParamFloat2d(Afield.xml, Avalue);
    }
}
inline void writeStoredXML(TXMLTag& Axmltag, const TStoredField<TFloat3d>& Afield, const TFloat3d& Avalue) {
    Axmltag.setParamFloat3d(Afield.xml, Avalue);
}
inline void writeStoredXML(TXMLTag& Axmltag, const TStoredField<TGUID>& Afield, const TGUID& Avalue) {
    Axmltag.setParamGuid(Afield.xml, Avalue);
}
// Components equal to the fallback's (alpha) or zero (the others) are left out.
inline void writeStoredXML(TXMLTag& Axmltag, const TStoredField<ToglColor>& Afield, const ToglColor& Avalue) {
    Avalue.save(Axmltag, Afield.fallback.a);
}
inline void writeStoredXML(TXMLTag& Axmltag, const TStoredField<TMatrix>& Afield, const TMatrix& Avalue) {
    Axmltag.getChild(Afield.xml, true)->m_plaintext = TMatrixHelper::makeString(Avalue);
}
inline void writeStoredXML(TXMLTag& Axmltag, const TStoredField<std::string>& Afield,
                           const std::string& Avalue) {
    if (Afield.fallback.empty())
        Axmltag.setParam(Afield.xml, Avalue);
    else
        Axmltag.setParamKeepEmpty(Afield.xml, Avalue);
}

// Assign copies a value; an owned object is copied by its own clone.
template <class T>
void copyStored(T& value, const T& Asource) {
    value = Asource;
}
template <class T>
void copyStored(std::unique_ptr<T>& value, const std::unique_ptr<T>& Asource) {
    value = Asource ? Asource->clone() : nullptr;
}

template <class T>
bool nearStored(const T& Aa, const T& Ab, double) {
    return Aa == Ab;
}
inline bool nearStored(double Aa, double Ab, double Atolerance) {
    return Atolerance > 0 ? std::fabs(Aa - Ab) < Atolerance : Aa == Ab;
}
inline bool nearStored(const TFloat2d& Aa, const TFloat2d& Ab, double Atolerance) {
    return nearStored(Aa.x, Ab.x, Atolerance) && nearStored(Aa.y, Ab.y, Atolerance);
}
inline bool nearStored(const TFloat3d& Aa, const TFloat3d& Ab, double Atolerance) {
    return nearStored(Aa.x, Ab.x, Atolerance) && nearStored(Aa.y, Ab.y, Atolerance) &&
           nearStored(Aa.z, Ab.z, Atolerance);
}
inline bool nearStored(const ToglColor& Aa, const ToglColor& Ab, double Atolerance) {
    return Aa.isColorRGBA(Ab, Atolerance);
}

// The hash covers the exact bits whatever the tolerance, so values that compare equal may
// still hash apart (a registry search then misses rather than finds a wrong object).
template <class T>
void hashStored(TCRC& Acrc, const T& Avalue) {
    Acrc.add(Avalue);
}
inline void hashStored(TCRC& Acrc, const std::string& Avalue) {
    Acrc.add(std::string_view(Avalue));
}

// --- the visitors -----------------------------------------------------------------------
//
// Besides a plain field, a visitor takes a keyed one: a value that names an item within a
// shared data set, Av(&C::m_shapeId, &C::m_shapeSource, descriptor of the id). The stream
// and XML hold the id, then the data set; the hash and equality take the data set first.

template <class O>
struct TStoredRead {
    O& object;
    TDataStreamInterface& stream;

    template <class C, class T>
    void operator()(T C::*Amember, const TStoredField<T>& Afield) {
        readStored(stream, object.*Amember, Afield.stream);
    }
    template <class C, class T, class S>
    void operator()(T C::*Aid, S C::*Aset, const TStoredField<T>& Afield) {
        (*this)(Aid, Afield);
        readStored(stream, object.*Aset, TStreamForm::Standard);
    }
};

template <class O>
struct TStoredWrite {
    const O& object;
    TDataStreamInterface& stream;

    template <class C, class T>
    void operator()(T C::*Amember, const TStoredField<T>& Afield) {
        writeStored(stream, object.*Amember, Afield.stream);
    }
    template <class C, class T, class S>
    void operator()(T C::*Aid, S C::*Aset, const TStoredField<T>& Afield) {
        (*this)(Aid, Afield);
        writeStored(stream, object.*Aset, TStreamForm::Standard);
    }
};

template <class O>
struct TStoredReadXML {
    O& object;
    const TXMLTag& xmltag;

    template <class C, class T>
    void operator()(T C::*Amember, const TStoredField<T>& Afield) {
        if (Afield.xml)
            readStoredXML(xmltag, Afield, object.*Amember);
    }
    template <class C, class T, class S>
    void operator()(T C::*Aid, S C::*Aset, const TStoredField<T>& Afield) {
        (*this)(Aid, Afield);
        readStoredXML(xmltag, object.*Aset);
    }
};

template <class O>
struct TStoredWriteXML {
    const O& object;
    TXMLTag& xmltag;

    template <class C, class T>
    void operator()(T C::*Amember, const TStoredField<T>& Afield) {
        const T& value = object.*Amember;
        if (Afield.xml && !(Afield.xmlOmitsFallback && nearStored(value, Afield.fallback, Afield.tolerance)))
            writeStoredXML(xmltag, Afield, value);
    }
    template <class C, class T, class S>
    void operator()(T C::*Aid, S C::*Aset, const TStoredField<T>& Afield) {
        (*this)(Aid, Afield);
        writeStoredXML(xmltag, object.*Aset);
    }
};

template <class O>
struct TStoredAssign {
    O& object;
    const O& source;

    template <class C, class T>
    void operator()(T C::*Amember, const TStoredField<T>&) {
        copyStored(object.*Amember, source.*Amember);
    }
    template <class C, class T, class S>
    void operator()(T C::*Aid, S C::*Aset, const TStoredField<T>& Afield) {
        (*this)(Aid, Afield);
        copyStored(object.*Aset, source.*Aset);
    }
};

template <class O>
struct TStoredEqual {
    const O& object;
    const O& other;
    bool equal = true;

    template <class C, class T>
    void operator()(T C::*Amember, const TStoredField<T>& Afield) {
        equal = equal && nearStored(object.*Amember, other.*Amember, Afield.tolerance);
    }
    template <class C, class T, class S>
    void operator()(T C::*Aid, S C::*Aset, const TStoredField<T>& Afield) {
        equal = equal && nearStored(object.*Aset, other.*Aset, 0);
        (*this)(Aid, Afield);
    }
};

template <class O>
struct TStoredHash {
    const O& object;
    TCRC& crc;

    template <class C, class T>
    void operator()(T C::*Amember, const TStoredField<T>&) {
        hashStored(crc, object.*Amember);
    }
    template <class C, class T, class S>
    void operator()(T C::*Aid, S C::*Aset, const TStoredField<T>& Afield) {
        hashStored(crc, object.*Aset);
        (*this)(Aid, Afield);
    }
};

// --- running them over a class's own fields -------------------------------------------------
//
// A class that keeps fields in a child element of its own lists them in an overload of fields
// taking an empty tag type that names the element, and hands a value of it to the runners
// below: writeFieldsXML(*this, *Axmltag.newChild("property"), TPropertyElement{}).

template <class O>
void readFields(O& object, TDataStreamInterface& Astream) {
    TStoredRead<O> visitor{object, Astream};
    O::fields(visitor);
}

template <class O>
void writeFields(const O& Aobject, TDataStreamInterface& Astream) {
    TStoredWrite<O> visitor{Aobject, Astream};
    O::fields(visitor);
}

template <class O, class... E>
void readFieldsXML(O& object, const TXMLTag& Axmltag, E... Aelement) {
    TStoredReadXML<O> visitor{object, Axmltag};
    O::fields(visitor, Aelement...);
}

template <class O, class... E>
void writeFieldsXML(const O& Aobject, TXMLTag& Axmltag, E... Aelement) {
    TStoredWriteXML<O> visitor{Aobject, Axmltag};
    O::fields(visitor, Aelement...);
}

template <class O, class... E>
void assignFields(O& object, const O& Asource, E... Aelement) {
    TStoredAssign<O> visitor{object, Asource};
    O::fields(visitor, Aelement...);
}

template <class O, class... E>
bool equalFields(const O& Aobject, const O& Aother, E... Aelement) {
    TStoredEqual<O> visitor{Aobject, Aother};
    O::fields(visitor, Aelement...);
    return visitor.equal;
}

template <class O>
void hashFields(const O& Aobject, TCRC& Acrc) {
    TStoredHash<O> visitor{Aobject, Acrc};
    O::fields(visitor);
}

} // namespace vx
