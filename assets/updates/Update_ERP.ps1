# Updates the existing BRIVANE ZURI ERP installation in AppDirectory with the
# verified package in UpdateFolder, after backing up the local data folder.
# Nothing is uninstalled and the data stay with this installation.
param(
    [Parameter(Mandatory = $true)][string]$UpdateFolder,
    [Parameter(Mandatory = $true)][string]$AppDirectory
)

$ErrorActionPreference = 'Stop'

$package = Join-Path $UpdateFolder 'Windows_Update.exe'
$description = Join-Path $UpdateFolder 'release.json'
if (-not (Test-Path $package) -or -not (Test-Path $description)) {
    Write-Error 'The verified update package or its description is missing. Nothing was changed.'
    exit 1
}

# The program checked the package before starting this script; check again,
# so a file changed since then is never run.
$release = Get-Content -Raw -Path $description | ConvertFrom-Json
$expected = [string]$release.windows.sha256
$actual = (Get-FileHash -Algorithm SHA256 -Path $package).Hash.ToLowerInvariant()
if ($actual -ne $expected) {
    Write-Error 'The update package does not match its verified digest. Nothing was changed.'
    exit 1
}

# The local data folder holds verified_updates\<build>\ (this folder); back up
# everything in it except the update folders themselves.
$dataFolder = Split-Path -Parent (Split-Path -Parent $UpdateFolder)
$stamp = Get-Date -Format 'yyyyMMdd_HHmmss'
$backup = Join-Path $dataFolder ('update_backups\before_' + $release.version + '_' + $stamp)
New-Item -ItemType Directory -Force -Path $backup | Out-Null
Get-ChildItem -Force -Path $dataFolder |
    Where-Object { $_.Name -ne 'verified_updates' -and $_.Name -ne 'update_backups' } |
    ForEach-Object { Copy-Item -Recurse -Force -Path $_.FullName -Destination $backup }
Write-Host "Local data backed up to $backup"

# Update the existing installation in place.
$process = Start-Process -FilePath $package -ArgumentList @('/SILENT', "/DIR=`"$AppDirectory`"") -Wait -PassThru
if ($process.ExitCode -ne 0) {
    Write-Error "The update package ended with code $($process.ExitCode). Your data backup is in $backup."
    exit $process.ExitCode
}
Write-Host 'BRIVANE ZURI ERP was updated. You can start it again.'
exit 0
