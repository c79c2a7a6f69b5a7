# Started by BRIVANE ZURI ERP once an update has been downloaded and
# verified. Waits until the program (ParentPid) has been closed normally, then
# runs Update_ERP.ps1 from this same folder.
param(
    [Parameter(Mandatory = $true)][int]$ParentPid,
    [Parameter(Mandatory = $true)][string]$AppDirectory
)

$ErrorActionPreference = 'Stop'
$here = Split-Path -Parent $MyInvocation.MyCommand.Path

Write-Host 'Waiting for BRIVANE ZURI ERP to close...'
while (Get-Process -Id $ParentPid -ErrorAction SilentlyContinue) {
    Start-Sleep -Seconds 2
}
# Give the program a moment to release its files.
Start-Sleep -Seconds 3

& (Join-Path $here 'Update_ERP.ps1') -UpdateFolder $here -AppDirectory $AppDirectory
exit $LASTEXITCODE
