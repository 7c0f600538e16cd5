#include "kv/grid/KVGridding.h"

#include <cmath>

CKVGridding::CKVGridding(CKVGridDoc* document) : m_pDoc(document)
{
}

CKVGridding::~CKVGridding()
{
    delete[] m_pNearNodes;
}

// The driver and the automatic geometry come with the gridding libraries; until then nothing is gridded.
BOOL CKVGridding::Interpolate(HWND)
{
    return 0;
}

BOOL CKVGridding::UpdateDefaults()
{
    return 0;
}

void CKVGridding::SetGridFromFile(double uMin, double uMax, double vMin, double vMax, int nU, int nV, double xCenter,
                                  double yCenter, float angle, double radius)
{
    m_bDataChanged = TRUE;
    UpdateDefaults();
    if (std::fabs(radius) > 0.001) {
        m_radius = radius;
        m_currentRadius = radius;
    }
    m_uMin = static_cast<float>(uMin);
    m_uMax = static_cast<float>(uMax);
    m_vMin = static_cast<float>(vMin);
    m_vMax = static_cast<float>(vMax);
    m_nU = nU;
    m_nV = nV;
    m_xCenter = xCenter;
    m_yCenter = yCenter;
    m_angle = angle;
    m_dU = nU > 1 ? static_cast<float>((uMax - uMin) / (nU - 1)) : 0.0f;
    m_dV = nV > 1 ? static_cast<float>((vMax - vMin) / (nV - 1)) : 0.0f;
    m_bHasGrid = TRUE;
    m_bDataChanged = FALSE;
    m_bExtentChanged = FALSE;
}

void CKVGridding::SetCenter(double, double)
{
}

void CKVGridding::RestoreGeometry()
{
    if (!m_bHasGrid) return;
    m_radius = m_currentRadius;
    m_bDataChanged = FALSE;
}

double CKVGridding::GetAngle(BOOL inDegrees) const
{
    return inDegrees ? m_angle : m_angle * 3.141592654 / 180;
}
