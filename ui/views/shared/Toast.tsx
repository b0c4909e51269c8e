import "./Toast.css";

export function Toast({ message }: { message: string | null }) {
  if (message === null) return null;
  return (
    <div className="toast text-14" role="status">
      {message}
    </div>
  );
}
