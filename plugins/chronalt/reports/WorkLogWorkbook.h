#pragma once
// The work report as a one-sheet .xlsx workbook whose amounts are live formulas on the hourly rate in B2.
#include <string>

#include "ReportData.h"

namespace chronalt {

std::string BuildWorkLogWorkbook(const ExportRequest& request);

namespace xlsx {
// Package parts both workbooks share.
extern const char* const kXmlDeclaration;
extern const char* const kPackageRels;
}  // namespace xlsx

}  // namespace chronalt
